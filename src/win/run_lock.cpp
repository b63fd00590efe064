// The named mutexes of CRunLock.
#include "win/run_lock.h"

#include <cstdio>

#include "win/checksum.h"

namespace tessival {

namespace {

// A mutex that another account made and this one may not open cannot be waited on: it is looked
// at again at this interval.
constexpr DWORD kRetryMs = 100;

// The mutex name, once it is ours within what deadline leaves; none when it is not.
CUniqueHandle Take(const std::string& name, ULONGLONG deadline) {
    const auto left = [deadline]() -> DWORD {
        const ULONGLONG now = GetTickCount64();
        return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    };
    for (;;) {
        CUniqueHandle mutex(CreateMutexA(nullptr, FALSE, name.c_str()));
        if (mutex) {
            // An abandoned mutex is ours: its holder ended without letting go.
            const DWORD waited = WaitForSingleObject(mutex.get(), left());
            if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return mutex;
            return {};
        }
        const DWORD wait = left();
        if (wait == 0) return {};
        Sleep(wait < kRetryMs ? wait : kRetryMs);
    }
}

} // namespace

bool CRunLock::Acquire(const std::vector<std::string>& names, DWORD waitMs) {
    Release();
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    for (const std::string& name : names) {
        CUniqueHandle mutex = Take(name, deadline);
        if (!mutex) {
            Release();
            return false;
        }
        m_held.push_back(std::move(mutex));
    }
    return true;
}

void CRunLock::Release() {
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it) ReleaseMutex(it->get());
    m_held.clear();
}

std::string LockName(std::string_view prefix, std::string_view kind, std::string_view key) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a64(key)));
    std::string name = "Global\\";
    name.append(prefix).append(".").append(kind).append(".").append(hash);
    return name;
}

} // namespace tessival
