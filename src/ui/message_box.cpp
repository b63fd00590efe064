// Message boxes owned by the main dialog, from whichever thread shows them.
#include "ui/message_box.h"

#include "runs/messages.h"
#include "ui/dialog.h"
#include "ui/win_app.h"

namespace tessival {

int ShowMessage(UINT id, UINT style) {
    return ShowMessage(LoadText(id), LoadText(IDS_APP_TITLE), style);
}

int ShowMessage(const std::string& text, const std::string& caption, UINT style) {
    // The application's main window is set before the dialog runs and cleared after it, so a
    // worker reads it while it stands still.
    CDialogBase* main = CWinAppBase::GetMainWnd();
    return MessageBoxA(main ? main->GetSafeHwnd() : nullptr, text.c_str(), caption.c_str(), style);
}

} // namespace tessival
