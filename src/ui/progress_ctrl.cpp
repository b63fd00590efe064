// The progress bar control behind the progress indicator.
#include "ui/progress_ctrl.h"

#include <commctrl.h>

#include <climits>

namespace tessival {

namespace {
constexpr UINT_PTR kSubclassId = 0x7E55;
constexpr UINT_PTR kTimerId = 0x7E55;
// Well inside the 50 ms by which the bar may trail the count.
constexpr UINT kShowEveryMs = 30;
} // namespace

CProgressCtrl::~CProgressCtrl() { Detach(); }

void CProgressCtrl::Attach(HWND hWnd) {
    Detach();
    m_nCount = 0;
    m_nShown = 0;
    if (!hWnd || !SetWindowSubclass(hWnd, &CProgressCtrl::BarProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return;
    m_hWnd = hWnd;
    m_nShown = static_cast<std::uint32_t>(DefSubclassProc(hWnd, PBM_GETPOS, 0, 0));
    m_nCount = m_nShown;
    SetTimer(hWnd, kTimerId, kShowEveryMs, nullptr);
}

void CProgressCtrl::Detach() {
    if (!m_hWnd) return;
    KillTimer(m_hWnd, kTimerId);
    RemoveWindowSubclass(m_hWnd, &CProgressCtrl::BarProc, kSubclassId);
    m_hWnd = nullptr;
}

void CProgressCtrl::SetRange(std::uint32_t upper) {
    // The 32-bit range message, so counts above 65535 are not cut; the bar takes a signed int.
    const LPARAM high = upper > INT_MAX ? INT_MAX : static_cast<LPARAM>(upper);
    if (m_hWnd) SendMessageA(m_hWnd, PBM_SETRANGE32, 0, high);
}

void CProgressCtrl::SetPos(std::uint32_t pos) {
    if (m_hWnd) SendMessageA(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

void CProgressCtrl::Tick() {
    if (m_hWnd) m_nCount.fetch_add(1, std::memory_order_relaxed);
}

int CProgressCtrl::GetPos() const {
    return m_hWnd ? static_cast<int>(SendMessageA(m_hWnd, PBM_GETPOS, 0, 0)) : 0;
}

bool CProgressCtrl::ShowCount() {
    const std::uint32_t count = m_nCount.load(std::memory_order_relaxed);
    if (count == m_nShown) return false;
    m_nShown = count;
    // Sent through the whole window procedure, not passed on from within it: a second
    // DefSubclassProc in one call would skip any subclass installed below this one.
    m_bShowing = true;
    SendMessageA(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(count), 0);
    m_bShowing = false;
    return true;
}

LRESULT CALLBACK CProgressCtrl::BarProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR self) {
    auto& bar = *reinterpret_cast<CProgressCtrl*>(self);
    switch (message) {
    case WM_TIMER:
        if (wParam != kTimerId) break;
        bar.ShowCount();
        return 0;
    case PBM_SETPOS:
        if (bar.m_bShowing) break;
        // The bar reaches the count of the phase, painted, before a new position replaces it.
        if (bar.ShowCount()) UpdateWindow(hWnd);
        bar.m_nCount = static_cast<std::uint32_t>(wParam);
        bar.m_nShown = static_cast<std::uint32_t>(wParam);
        break;
    case PBM_GETPOS:
        bar.ShowCount();
        break;
    case WM_NCDESTROY:
        bar.Detach();
        break;
    }
    return DefSubclassProc(hWnd, message, wParam, lParam);
}

} // namespace tessival
