// The application object: it runs the main dialog, or with an option the run it names.
#pragma once

#include "ui/win_app.h"

namespace tessival {

class CIconSwitchApp : public CWinAppBase {
public:
    // Runs the main dialog modally, or /switch or /restore with no window; FALSE, so the
    // program ends with either.
    BOOL InitInstance() override;
    // The exit code of a command-line run or of the options box; 0 after the dialog.
    int ExitInstance() override { return static_cast<int>(m_nExitCode); }

private:
    DWORD m_nExitCode = 0;
};

} // namespace tessival
