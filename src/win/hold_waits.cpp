// Waiting out a moment's hold.
#include "win/hold_waits.h"

#include <algorithm>

#include "win/path.h"

namespace tessival {

DWORD CHoldBudget::Take(DWORD ms) {
    long left = m_nLeftMs.load();
    for (;;) {
        if (left <= 0) return 0;
        const long granted = std::min(left, static_cast<long>(ms));
        if (m_nLeftMs.compare_exchange_weak(left, left - granted)) return static_cast<DWORD>(granted);
    }
}

bool IsHoldError(DWORD error, const std::string& path) {
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return true;
    case ERROR_ACCESS_DENIED: {
        const DWORD attributes = GetFileAttributesA(StripTrailingSeparator(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
    }
    default:
        return false;
    }
}

bool CHoldWaits::Retry(DWORD error, const std::string& path) {
    if (!m_pBudget || m_nWaitedMs >= kFileHoldBudgetMs || !IsHoldError(error, path)) return false;
    const DWORD wait = m_pBudget->Take(std::min(m_nNextMs, kFileHoldBudgetMs - m_nWaitedMs));
    if (wait == 0) return false;
    // The worker waits, not the window: the bar and the status line are drawn by the window's
    // own thread, which never waits for a copy.
    Sleep(wait);
    m_nWaitedMs += wait;
    m_nNextMs = std::min(2 * m_nNextMs, kLongestHoldWaitMs);
    SetLastError(error);
    return true;
}

} // namespace tessival
