// The two runs, switch and restore, and the worker thread that carries them.
#pragma once

#include <windows.h>

#include "files/handles.h"
#include "files/work_context.h"
#include "runs/run_view.h"

namespace tessival {

enum RunCode : int { RUN_SWITCH = 10, RUN_RESTORE = 11 };

// How the last run ended, for a caller with no window to read it from.
struct CRunOutcome {
    int m_nRun = 0;          // RUN_SWITCH or RUN_RESTORE; 0 while no run has been asked for
    UINT m_nResult = 0;      // 0, or the message ID of the stop box it ended with (118 included)
    std::size_t m_nRows = 0; // rows of the map a switch read
    // The last copy phase's counts; a backup that failed copied nothing into the installation.
    CCopyCounts m_counts;
};

class CRunner {
public:
    CRunner(CWorkContext& work, IRunView& view);
    // Waits for a worker that is still running.
    ~CRunner();
    CRunner(const CRunner&) = delete;
    CRunner& operator=(const CRunner&) = delete;

    // Button handlers, on the window's thread. A click while a run is active starts nothing.
    void OnSwitchClicked();
    void OnRestoreClicked();

    // True from the click that started a worker until WaitForWorker has seen it end.
    bool IsRunActive() const { return static_cast<bool>(m_hWorker); }
    // On the window's thread, once the view has been told the run ended (or to wait for it):
    // blocks until the worker has ended and ends the run, so the next click starts a new one.
    // The worker's exit code: 1 after a failed run, 0 after a successful one or with no run.
    DWORD WaitForWorker();
    // The outcome of the last click, its run code too; valid once WaitForWorker has returned.
    const CRunOutcome& LastOutcome() const { return m_outcome; }

private:
    void StartWorker(int run);
    static unsigned __stdcall RunWorker(void* runner);
    UINT RunSwitch();
    UINT RunRestore();
    UINT AdoptRecordedBackup();
    // A run that stops with result still logs the lines of its phase.
    UINT Stopped(UINT result);
    bool BackupIcons();
    bool SwitchIcons();
    bool RestoreIcons();

    CWorkContext& m_work;
    IRunView& m_view;
    CUniqueHandle m_hWorker;
    CRunOutcome m_outcome;
};

} // namespace tessival
