// The two runs, switch and restore, and the worker thread that carries them.
#pragma once

#include <windows.h>

#include "files/handles.h"
#include "files/work_context.h"
#include "runs/run_view.h"

namespace tessival {

enum RunCode : int { RUN_SWITCH = 10, RUN_RESTORE = 11 };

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

    // True from the start of a worker until it has ended.
    bool IsRunActive() const;
    // Blocks until the current worker, if any, has ended.
    void WaitForWorker() const;
    // The worker's thread handle (stays valid after the thread ended), or NULL before any run.
    HANDLE WorkerHandle() const { return m_hWorker.get(); }

    static unsigned __stdcall RunWorker(void* runner);
    UINT RunSwitch();
    UINT RunRestore();
    bool BackupIcons();
    // Adds to a backup in place the installed bitmaps it lacks, before a switch overwrites them.
    bool CompleteBackup();
    bool SwitchIcons();
    bool RestoreIcons();

    int m_nRun = 0;

private:
    void StartWorker(int run);

    CWorkContext& m_work;
    IRunView& m_view;
    CUniqueHandle m_hWorker;
};

} // namespace tessival
