// The two runs, switch and restore, and the worker thread that carries them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files/work_context.h"
#include "files/installed_kinds.h"
#include "runs/run_view.h"

namespace tessival {

class COverwriteRule;

enum class RunCode : int { kNone = 0, kSwitch = 10, kRestore = 11 };

// How the last run ended, for a caller with no window to read it from.
struct CRunOutcome {
    RunCode m_run = RunCode::kNone; // kNone while no run has been asked for
    UINT m_nResult = 0;             // 0, or the message ID of the stop box it ended with (118 included)
    std::size_t m_nRows = 0;        // rows of the map a switch read
    // The last copy phase's counts; a backup that failed copied nothing into the installation.
    CCopyCounts m_counts;
    bool m_bTableNotWritten = false; // a switch whose comparison table could not be written
};

// What a run holds while it works, where the caller does not hold it for the whole process (the
// dialog): entered on the worker before the run looks at anything, left before the box that ends
// the run, so that a box waiting for its answer holds up no one.
class IRunGate {
public:
    virtual ~IRunGate() = default;
    // True when the run may go on. Otherwise false, with the text of the stop box in refusal.
    virtual bool Enter(std::string& refusal) = 0;
    // On the thread that entered.
    virtual void Leave() = 0;
};

class CRunner {
public:
    CRunner(CWorkContext& work, IRunView& view);
    // Waits for a worker that is still running.
    virtual ~CRunner();
    CRunner(const CRunner&) = delete;
    CRunner& operator=(const CRunner&) = delete;

    // Every later run enters gate first (none: the caller holds what the runs need).
    void SetGate(IRunGate* gate) { m_pGate = gate; }

    // Button handlers, on the window's thread. A click while a run is active starts nothing.
    void OnSwitchClicked();
    void OnRestoreClicked();

    // True from the click that started a worker until WaitForWorker has seen it end.
    bool IsRunActive() const { return m_worker.joinable(); }
    // On the window's thread, once the view has been told the run ended (or to wait for it):
    // blocks until the worker has ended and ends the run, so the next click starts a new one.
    // 1 after a failed run, 0 after a successful one or with no run.
    DWORD WaitForWorker();
    // The outcome of the last click, its run code too; valid once WaitForWorker has returned.
    const CRunOutcome& LastOutcome() const { return m_outcome; }
    // The text of the stop box the last run ended with; empty when it ended well. Read as
    // LastOutcome is.
    const std::string& LastStopText() const { return m_strStopBox; }

protected:
    // Starts the worker's thread; throws std::system_error when no thread can be had. A seam for
    // the tests of a start that fails.
    virtual std::thread NewThread(std::function<void()> body);

private:
    friend class CRunCloser;

    void StartWorker(RunCode run);
    // A click whose run could open none of its files, for a folder name with a character the ANSI
    // code page lacks: its stop box, and true. No worker starts.
    bool StopForFolderName(RunCode run);
    // The worker's body: the run, its stop box, and the run's end; returns the exit code.
    DWORD RunWorker();
    // Leaves the gate once, if the run entered it.
    void LeaveGate();
    // A worker that could not be started: the run ends as a failed run, on the window's thread.
    void EndUnstartedRun();
    UINT RunSwitch();
    UINT RunRestore();
    UINT AdoptRecordedBackup();
    // A switch's look at its own backup before it relies on it: 0, or the stop.
    // keptAside: a damaged folder was renamed aside, and state no longer describes the backup.
    UINT CheckOwnBackup(const CInstallationState& state, bool& keptAside);
    // A run that stops with result still logs the lines of its phase, and the line that says
    // which file stopped it, why, and what to do (StopDetail), which its box shows too.
    UINT Stopped(UINT result);
    // A switch that copied no bitmap: why, as the result of its stop box.
    UINT NothingSwitched() const;
    // A take-in cut off by a kill or a power cut, finished (or undone): 0, or the stop.
    UINT FinishCutTakeIn();
    // A log line for each newer original taken into the backup, and their count for the run.
    void NoteTakenIn(const std::vector<CInstallationState::CTakenIn>& takenIn);
    // A log line for each installed bitmap found broken (state.m_broken, then emptied): never taken
    // in; after a restore, written over with its original.
    void NoteBroken(CInstallationState& state, RunCode run);
    // Takes the newer originals of state into the backup, under the backup's status; then the
    // status is runningStatus again (when not 0). False when one could not be taken in.
    bool TakeInNewer(CInstallationState& state, UINT runningStatus);
    // The line of the box that ends the run, with its line break before it; empty when none was.
    std::string TakenInLine() const;
    bool BackupIcons();
    bool SwitchIcons(CInstallationState& state, COverwriteRule& rule);
    bool RestoreIcons();
    // Records whether the installation is switched; a record that cannot be written adds a run
    // line and gives false.
    bool WriteSwitchRecord(bool switched);

    CWorkContext& m_work;
    IRunView& m_view;
    IRunGate* m_pGate = nullptr;
    bool m_bInGate = false; // the worker's, between Enter and Leave
    std::thread m_worker;
    DWORD m_nExitCode = 0; // the worker's, read once it has ended
    CRunOutcome m_outcome;
    std::string m_strStopDetail;    // the second line of the run's stop box, when it has one
    std::string m_strStopBox;       // the whole text of that box
    std::size_t m_nTakenIn = 0;     // newer originals the run took into the backup
    std::size_t m_nMended = 0;      // damaged backup files the run made whole from installed originals
    std::size_t m_nBroken = 0;      // broken installed bitmaps the run found, never taken in
    bool m_bBrokenRestored = false; // and the restore wrote their originals back
};

} // namespace tessival
