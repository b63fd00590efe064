// The progress bar control behind the progress indicator.
#include "ui/progress_ctrl.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>

namespace tessival {

namespace {
constexpr UINT_PTR kSubclassId = 0x7E55;
constexpr UINT_PTR kTimerId = 0x7E55;
// Well inside the 50 ms by which the bar may trail the count.
constexpr UINT kShowEveryMs = 30;
} // namespace

CProgressCtrl::~CProgressCtrl() {
    Detach();
}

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

// Whether two positions fill the same width of the bar, as the control computes that width: its
// client area less a pixel of frame each side (a themed bar's content is inset at least as far,
// so its fill changes no more often than this width does).
bool CProgressCtrl::FillsTheSame(std::uint32_t a, std::uint32_t b) const {
    PBRANGE range{};
    SendMessageA(m_hWnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    if (range.iHigh <= range.iLow) return true;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    InflateRect(&client, -1, -1);
    const auto filled = [&](std::uint32_t pos) {
        const long long value = std::clamp(static_cast<long long>(pos), static_cast<long long>(range.iLow),
                                           static_cast<long long>(range.iHigh));
        return (value - range.iLow) * (client.right - client.left) / (range.iHigh - range.iLow);
    };
    return filled(a) == filled(b);
}

bool CProgressCtrl::ShowCount(bool exact) {
    const std::uint32_t count = m_nCount.load(std::memory_order_relaxed);
    if (count == m_nShown) return false;
    // The timer passes over a count that would fill no more of the bar than is filled now: each
    // position the control is given repaints it, and under Wine 33 repaints a second slowed the
    // worker's copies by a tenth. With 80 000 copies to a bar of 300 pixels, most counts change
    // no pixel. What is drawn is never behind, and a position asked for is the exact count.
    if (!exact && FillsTheSame(count, m_nShown)) return false;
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
        bar.ShowCount(false);
        return 0;
    case PBM_SETPOS:
        if (bar.m_bShowing) break;
        // The bar reaches the count of the phase, painted, before a new position replaces it.
        if (bar.ShowCount(true)) UpdateWindow(hWnd);
        bar.m_nCount = static_cast<std::uint32_t>(wParam);
        bar.m_nShown = static_cast<std::uint32_t>(wParam);
        break;
    case PBM_GETPOS:
        bar.ShowCount(true);
        break;
    case WM_NCDESTROY:
        bar.Detach();
        break;
    }
    return DefSubclassProc(hWnd, message, wParam, lParam);
}

} // namespace tessival
