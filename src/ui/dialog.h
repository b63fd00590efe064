// Our thin dialog layer: a modal dialog over DialogBoxParamA whose one static procedure forwards
// every message to a member, so that no exception ever crosses into user32.
#pragma once

#include <windows.h>

namespace tessival {

class CDialogBase {
public:
    // With no parent the dialog is owned by the application's main window, if there is one.
    explicit CDialogBase(UINT nIDTemplate, HWND hWndParent = nullptr);
    virtual ~CDialogBase() = default;
    CDialogBase(const CDialogBase&) = delete;
    CDialogBase& operator=(const CDialogBase&) = delete;

    // Runs the dialog until EndDialog; its value, or -1 when the dialog could not be created.
    INT_PTR DoModal();
    // The dialog's window while it exists, NULL before and after.
    HWND GetSafeHwnd() const { return m_hWnd; }

protected:
    // The dialog procedure of this object: a switch over the messages it handles, passing the
    // rest to the base. Returns what a dialog procedure returns (FALSE: default processing).
    virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE: the system sets the focus to the first tab stop.
    virtual BOOL OnInitDialog() { return TRUE; }
    // Enter and Escape arrive here as the commands IDOK and IDCANCEL.
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // A push button other than IDOK and IDCANCEL was clicked; TRUE when handled.
    virtual BOOL OnButtonClicked(int id) {
        (void)id;
        return FALSE;
    }

    void EndDialog(INT_PTR result) { ::EndDialog(m_hWnd, result); }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    void EnableItem(int id, bool enable) { ::EnableWindow(GetDlgItem(id), enable ? TRUE : FALSE); }
    void SetItemText(int id, const char* text) { ::SetDlgItemTextA(m_hWnd, id, text); }
    // Centres the dialog over its owner, or on the work area when it has none.
    void CenterWindow();

    HWND m_hWnd = nullptr;

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_nIDTemplate;
    HWND m_hWndParent;
};

// A font of nPointSize tenths of a point on the screen, with the default character set.
HFONT CreatePointFont(int nPointSize, const char* faceName);

} // namespace tessival
