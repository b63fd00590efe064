// What a run needs of the window, in the run's own terms: it has started, a status text, the
// progress bar, a message box, and it has ended. The main dialog implements it with window
// calls; tests with a recorder.
#pragma once

#include <windows.h>

#include "files/progress.h"

namespace tessival {

class IRunView {
public:
    virtual ~IRunView() = default;
    // On the window's thread, as a click starts the worker: both buttons go off until the run
    // has ended.
    virtual void OnRunStarted() = 0;
    // The status line shows text id of the string table; 0 empties it.
    virtual void SetStatus(UINT id) = 0;
    virtual IProgressIndicator& Progress() = 0;
    // A box with caption 105 and text id, owned by the dialog; returns the button pressed.
    virtual int ShowMessage(UINT id, UINT style) = 0;
    // The worker's last act, after the run's last box. The window's thread then ends the run
    // (CRunner::WaitForWorker) and gives the buttons back, the restore button only with a
    // backup. It must not wait for the window's thread, which may be waiting for the worker.
    virtual void OnRunEnded(bool backupExists) = 0;
    // The same with a composed text.
    virtual int ShowMessageText(const std::string& text, UINT style) = 0;
};

} // namespace tessival
