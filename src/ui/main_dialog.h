// The main dialog: two buttons, the progress bar and the status line, and the close rule.
#pragma once

#include <windows.h>

#include <string>

#include "files/work_context.h"
#include "runs/run_view.h"
#include "runs/runs.h"
#include "ui/dialog.h"
#include "ui/progress_ctrl.h"
#include "win/file_system.h"
#include "win/handles.h"
#include "win/run_lock.h"

namespace tessival {

// Private messages by which the worker has the window's thread change the controls.
enum : UINT {
    WM_APP_SET_STATUS = WM_APP + 1, // sent; wParam: text ID, 0 for none
    WM_APP_RUN_ENDED,               // posted; wParam: nonzero when a backup exists
};

class CIconSwitchDlg : public CDialogBase, public IRunView, private IRunGate {
public:
    // Template 102 with no parent; the three icon sets read the registry here. programFolder ends
    // in a backslash: the program's own folder, or a temporary one in tests.
    explicit CIconSwitchDlg(std::string programFolder = GetProgramFolder());
    ~CIconSwitchDlg() override;

    // The view of the runs. Called from the worker (OnRunStarted from the click's handler), each
    // returns once the window has done it, but OnRunEnded, which only posts: the window's thread
    // waits there for the worker to end.
    void OnRunStarted() override;
    void SetStatus(UINT id) override;
    IProgressIndicator& Progress() override { return m_progress; }
    int ShowMessage(UINT id, UINT style) override;
    void OnRunEnded(bool backupExists) override;
    int ShowMessageText(const std::string& text, UINT style) override;

protected:
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnButtonClicked(int id) override;

    // TRUE when handled here; every command but the About item goes to default processing.
    BOOL OnSysCommand(UINT nID, LPARAM lParam);
    // TRUE when it painted the minimised icon; otherwise default painting.
    BOOL OnPaint();
    HICON OnQueryDragIcon() const { return m_hIcon; }
    void OnSwitchClicked();
    void OnRestoreClicked();
    // A run that stopped at its click, before any worker: its line in the history.
    void NoteRunStoppedAtClick();
    void OnClose();
    // On the window's thread: the worker has ended its run or is about to; the buttons come back
    // once it has ended, so that a click on an enabled button always starts its run.
    void OnRunEndedMessage(bool backupExists);

private:
    // The gate of the dialog's runs: the run's locks, on the worker, only while the run works, so
    // that an open window does not hold up a script. What a script changed while the window was
    // idle is read again once they are held.
    bool Enter(std::string& refusal) override;
    void Leave() override;

    // The close rule, shared by every way of ending the dialog: refused silently while a run is
    // active; otherwise the records go and the dialog ends with result.
    void EndUnlessRunning(INT_PTR result);

    CProgressCtrl m_progress;
    CWorkContext m_work; // the records, the run lines and the three icon sets
    CRunner m_runner;    // the run code and the worker
    CRunLock m_runLock;  // held by the worker while a run works
    HICON m_hIcon;
    CUniqueFont m_buttonFont;
    bool m_bMadeKelo2 = false; // KELO2 was missing when the dialog opened, and was made then
};

} // namespace tessival
