// The About box, reached from the main dialog's system menu.
#pragma once

#include "ui/dialog.h"

namespace tessival {

// Template 100; OK and Escape end it. No parent: it is owned by the application's main window.
class CAboutDlg : public CDialogBase {
public:
    CAboutDlg();
};

} // namespace tessival
