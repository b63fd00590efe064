// The application object: it runs the main dialog, or with an option the run it names.
#pragma once

#include "ui/win_app.h"

namespace tessival {

class CIconSwitchApp : public CWinAppBase {
public:
    // Runs the main dialog modally, or with no window the run or the question an option names;
    // FALSE, so the program ends with either.
    BOOL InitInstance() override;
    // The exit code of an option's run or question, or of the options box; 0 after the dialog.
    int ExitInstance() override { return static_cast<int>(m_nExitCode); }

private:
    DWORD m_nExitCode = 0;
};

} // namespace tessival
