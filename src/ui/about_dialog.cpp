// The About box.
#include "ui/about_dialog.h"

#include "resource.h"

namespace tessival {

CAboutDlg::CAboutDlg() : CDialogBase(IDD_ABOUTBOX) {}

} // namespace tessival
