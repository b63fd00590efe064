// The thin dialog layer: the static dialog procedure and the few helpers the dialogs share.
#include "ui/dialog.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "ui/win_app.h"

namespace tessival {

namespace {

void ReportStrayException(const char* what) {
    std::string text = "Tessival: exception in a dialog procedure: ";
    text += what;
    text += "\n";
    OutputDebugStringA(text.c_str());
}

// The character height in pixels (negative, as LOGFONT takes it) of nPointSize tenths of a
// point at dpi dots per inch.
LONG PointFontHeight(int nPointSize, int dpi) {
    return -std::abs(dpi * nPointSize / 720);
}

} // namespace

CDialogBase::CDialogBase(UINT nIDTemplate, HWND hWndParent) : m_nIDTemplate(nIDTemplate), m_hWndParent(hWndParent) {}

INT_PTR CDialogBase::DoModal() {
    HWND owner = m_hWndParent;
    if (!owner) {
        CDialogBase* main = CWinAppBase::GetMainWnd();
        if (main && main != this) owner = main->GetSafeHwnd();
    }
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_nIDTemplate), owner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CDialogBase::OnMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        CenterWindow();
        if (!OnInitDialog()) return FALSE;
        // The first tab stop gets the focus through the dialog manager, which also makes a push
        // button the default one, so that Enter clicks the focused button. Wine's own start-up
        // focus skips that step and Enter would end the dialog instead.
        HWND first = GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
        if (!first) return TRUE;
        SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
        return FALSE;
    }
    case WM_COMMAND:
        // Decoded here once: the dialogs see clicks by button.
        if (HIWORD(wParam) != BN_CLICKED) break;
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        default:
            return OnButtonClicked(LOWORD(wParam));
        }
    }
    return FALSE;
}

void CDialogBase::CenterWindow() {
    RECT self{};
    if (!GetWindowRect(m_hWnd, &self)) return;
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT around = area;
    HWND owner = GetWindow(m_hWnd, GW_OWNER);
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);

    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    // Keep the caption reachable when the owner sits near an edge of the screen.
    if (x + width > area.right) x = area.right - width;
    if (y + height > area.bottom) y = area.bottom - height;
    if (x < area.left) x = area.left;
    if (y < area.top) y = area.top;
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK CDialogBase::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialogBase* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CDialogBase*>(lParam);
        SetWindowLongPtrA(hWnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        self->m_hWnd = hWnd;
    } else {
        self = reinterpret_cast<CDialogBase*>(GetWindowLongPtrA(hWnd, DWLP_USER));
    }
    // Messages before WM_INITDIALOG (WM_SETFONT and the like) get default processing.
    if (!self) return FALSE;

    INT_PTR result = FALSE;
    try {
        result = self->OnMessage(message, wParam, lParam);
    } catch (const std::exception& e) {
        ReportStrayException(e.what());
        // A dialog that failed half-way through its initialisation is not shown at all.
        if (message == WM_INITDIALOG) ::EndDialog(hWnd, -1);
        result = FALSE;
    } catch (...) {
        ReportStrayException("unknown");
        if (message == WM_INITDIALOG) ::EndDialog(hWnd, -1);
        result = FALSE;
    }

    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hWnd, DWLP_USER, 0);
        self->m_hWnd = nullptr;
    }
    return result;
}

HFONT CreatePointFont(int nPointSize, const char* faceName) {
    LOGFONTA font{};
    font.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(font.lfFaceName, faceName, sizeof(font.lfFaceName) - 1);
    // Negative: selected by the height of the characters rather than of the cell. The screen's
    // device context maps one logical unit to one pixel.
    HDC screen = GetDC(nullptr);
    font.lfHeight = PointFontHeight(nPointSize, GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    return CreateFontIndirectA(&font);
}

} // namespace tessival
