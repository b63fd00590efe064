// The application base: it knows the one application object and runs it from the entry.
#include "ui/win_app.h"

#include "ui/dialog.h"

namespace tessival {

namespace {
CWinAppBase* g_pApp = nullptr;
}

CWinAppBase::CWinAppBase() { g_pApp = this; }

CWinAppBase::~CWinAppBase() {
    if (g_pApp == this) g_pApp = nullptr;
}

CWinAppBase* CWinAppBase::GetApp() { return g_pApp; }

HWND CWinAppBase::GetMainWnd() {
    if (!g_pApp || !g_pApp->m_pMainWnd) return nullptr;
    return g_pApp->m_pMainWnd->GetSafeHwnd();
}

int CWinAppBase::Run() {
    CWinAppBase* app = GetApp();
    if (!app) return 1;
    // There is no message loop here: the application's work happens inside InitInstance.
    app->InitInstance();
    return app->ExitInstance();
}

} // namespace tessival
