// The application object: it runs the main dialog and nothing else.
#pragma once

#include "ui/win_app.h"

namespace tessival {

class CIconSwitchApp : public CWinAppBase {
public:
    // Runs the main dialog modally; FALSE, so the program ends with the dialog.
    BOOL InitInstance() override;
};

} // namespace tessival
