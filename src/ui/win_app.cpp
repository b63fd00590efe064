// The application base: it knows the one application object and runs it from the entry.
#include "ui/win_app.h"

namespace tessival {

namespace {

CWinAppBase* g_pApp = nullptr;

CWinAppBase* GetApp() {
    return g_pApp;
}

} // namespace

CWinAppBase::CWinAppBase() {
    g_pApp = this;
}

CWinAppBase::~CWinAppBase() {
    if (g_pApp == this) g_pApp = nullptr;
}

CDialogBase* CWinAppBase::GetMainWnd() {
    CWinAppBase* app = GetApp();
    return app ? app->m_pMainWnd : nullptr;
}

int CWinAppBase::Run() {
    CWinAppBase* app = GetApp();
    if (!app) return 1;
    // There is no message loop here: the application's work happens inside InitInstance.
    app->InitInstance();
    return app->ExitInstance();
}

} // namespace tessival
