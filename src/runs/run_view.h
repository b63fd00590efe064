// What a run needs of the window: the status line, the buttons, the progress bar, message boxes.
// The main dialog implements it with window calls; tests with a recorder.
#pragma once

#include <windows.h>

#include <string>

#include "files/progress.h"

namespace tessival {

class IRunView {
public:
    virtual ~IRunView() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    // id is IDC_SWITCH_BUTTON or IDC_RESTORE_BUTTON.
    virtual void EnableButton(int id, bool enable) = 0;
    virtual IProgressIndicator& Progress() = 0;
    // A box with caption 105 and text id, owned by the dialog; returns the button pressed.
    virtual int ShowMessage(UINT id, UINT style) = 0;
    // The same with a composed text.
    virtual int ShowMessageText(const std::string& text, UINT style) = 0;
};

} // namespace tessival
