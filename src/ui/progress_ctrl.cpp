// The progress bar control behind the progress indicator.
#include "ui/progress_ctrl.h"

#include <commctrl.h>

#include <climits>

namespace tessival {

void CProgressCtrl::SetRange(std::uint32_t upper) {
    // The 32-bit range message, so counts above 65535 are not cut; the bar takes a signed int.
    const LPARAM high = upper > INT_MAX ? INT_MAX : static_cast<LPARAM>(upper);
    if (m_hWnd) SendMessageA(m_hWnd, PBM_SETRANGE32, 0, high);
}

void CProgressCtrl::SetPos(std::uint32_t pos) {
    if (m_hWnd) SendMessageA(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

void CProgressCtrl::Tick() {
    // One message that reads the position and sets it one further.
    if (m_hWnd) SendMessageA(m_hWnd, PBM_DELTAPOS, 1, 0);
}

int CProgressCtrl::GetPos() const {
    return m_hWnd ? static_cast<int>(SendMessageA(m_hWnd, PBM_GETPOS, 0, 0)) : 0;
}

} // namespace tessival
