// The application base: one global object whose InitInstance the program's entry calls.
#pragma once

#include <windows.h>

namespace tessival {

class CDialogBase;

class CWinAppBase {
public:
    // Registers this object as the program's one application.
    CWinAppBase();
    virtual ~CWinAppBase();
    CWinAppBase(const CWinAppBase&) = delete;
    CWinAppBase& operator=(const CWinAppBase&) = delete;

    // The application's work; FALSE, since the program has no message loop of its own.
    virtual BOOL InitInstance() = 0;
    // The program's exit code.
    virtual int ExitInstance() { return 0; }

    // The application's main window, or NULL when there is none.
    static CDialogBase* GetMainWnd();

    // Called by WinMain: InitInstance, then ExitInstance.
    static int Run();

    // The application's main window: the owner of dialogs that name no parent.
    CDialogBase* m_pMainWnd = nullptr;
};

} // namespace tessival
