// The application object and its one global instance.
#include "ui/app.h"

#include <windows.h>

#include <commctrl.h>

#include "ui/main_dialog.h"

namespace tessival {

BOOL CIconSwitchApp::InitInstance() {
    // Registers the progress bar's window class before the template that names it is created.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    CIconSwitchDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

} // namespace tessival

// Constructed before WinMain runs, destroyed when the program exits.
tessival::CIconSwitchApp theApp;
