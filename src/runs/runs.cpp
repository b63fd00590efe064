// The switch and restore runs, on one worker thread at a time: the steps of each run, its status
// texts, result codes and boxes. The file work itself is the files layer's.
#include "runs/runs.h"

#include <algorithm>
#include <array>
#include <future>
#include <system_error>
#include <utility>

#include "files/backup.h"
#include "files/folder_copy.h"
#include "files/comparison_table.h"
#include "files/map_file.h"
#include "files/mapped_copy.h"
#include "files/overwrite_rule.h"
#include "files/registry_record.h"
#include "files/switched_look.h"
#include "files/run_log.h"
#include "files/installed_kinds.h"
#include "runs/map_message.h"
#include "runs/messages.h"
#include "runs/stop_detail.h"
#include "win/file_system.h"

namespace tessival {

namespace {

UINT FailureOf(RunCode run) {
    return run == RunCode::kSwitch ? IDS_SWITCH_FAILED : IDS_RESTORE_FAILED;
}

} // namespace

// Ends a run in the view however the code that carries it is left: the buttons come back only
// through OnRunEnded, so nothing may skip it.
class CRunCloser {
public:
    explicit CRunCloser(CRunner& runner) : m_runner(runner) {}
    ~CRunCloser() {
        m_runner.LeaveGate();
        bool backupExists = false;
        try {
            backupExists = UsableBackupExists(m_runner.m_work);
        } catch (...) {
            // The run still ends, with the restore button off.
        }
        m_runner.m_view.OnRunEnded(backupExists);
    }
    CRunCloser(const CRunCloser&) = delete;
    CRunCloser& operator=(const CRunCloser&) = delete;

private:
    CRunner& m_runner;
};

CRunner::CRunner(CWorkContext& work, IRunView& view) : m_work(work), m_view(view) {}

CRunner::~CRunner() {
    WaitForWorker();
}

DWORD CRunner::WaitForWorker() {
    if (m_worker.joinable()) m_worker.join();
    return m_nExitCode;
}

bool CRunner::StopForFolderName(RunCode run) {
    const std::string detail = FolderNameDetail(m_work);
    if (detail.empty()) return false;
    m_outcome = CRunOutcome();
    m_outcome.m_run = run;
    m_outcome.m_nResult = IDS_FOLDER_NAME_UNUSABLE;
    m_nExitCode = 1;
    m_view.SetStatus(0);
    m_strStopBox = LoadText(IDS_FOLDER_NAME_UNUSABLE) + "\n" + detail;
    m_view.ShowMessageText(m_strStopBox, MB_ICONHAND);
    return true;
}

void CRunner::OnSwitchClicked() {
    // A click queued before the worker disabled the buttons must not start a second run.
    if (IsRunActive()) return;
    // No file of a folder whose name Windows gives with a stand-in can be opened: the map would be
    // blamed for it.
    if (StopForFolderName(RunCode::kSwitch)) return;
    CMapLoadResult map;
    if (!LoadIconMap(m_work, &map)) {
        m_outcome = CRunOutcome();
        m_outcome.m_run = RunCode::kSwitch;
        m_outcome.m_nResult = IDS_MAP_READ_FAILED;
        m_nExitCode = 0;
        m_view.SetStatus(0);
        m_strStopBox = MapFailureText(map);
        m_view.ShowMessageText(m_strStopBox, MB_ICONHAND);
        return;
    }
    StartWorker(RunCode::kSwitch);
}

void CRunner::OnRestoreClicked() {
    if (IsRunActive()) return;
    if (StopForFolderName(RunCode::kRestore)) return;
    StartWorker(RunCode::kRestore);
}

std::thread CRunner::NewThread(std::function<void()> body) {
    return std::thread(std::move(body));
}

void CRunner::StartWorker(RunCode run) {
    // The worker reads the run code, so it is stored before the thread exists.
    m_outcome = CRunOutcome();
    m_outcome.m_run = run;
    m_nExitCode = 0;
    m_strStopDetail.clear();
    m_strStopBox.clear();
    m_nTakenIn = 0;
    m_nMended = 0;
    m_nBroken = 0;
    m_bBrokenRestored = false;
    m_work.StartRun();
    // The thread exists before any window state changes, and waits until the buttons are off:
    // they go off before the click's handler returns, so no later message sees them enabled
    // mid-run. A thread that cannot be had leaves them as they are, and the run fails.
    std::promise<void> buttonsOff;
    std::shared_future<void> go = buttonsOff.get_future().share();
    try {
        m_worker = NewThread([this, go] {
            go.wait();
            m_nExitCode = RunWorker();
        });
    } catch (const std::system_error&) {
        EndUnstartedRun();
        return;
    }
    m_view.OnRunStarted();
    buttonsOff.set_value();
}

void CRunner::EndUnstartedRun() {
    const CRunCloser closer(*this);
    m_outcome.m_nResult = FailureOf(m_outcome.m_run);
    m_nExitCode = 1;
    m_view.SetStatus(0);
    m_strStopBox = LoadText(m_outcome.m_nResult);
    m_view.ShowMessage(m_outcome.m_nResult, MB_ICONHAND);
}

void CRunner::LeaveGate() {
    if (!m_bInGate) return;
    m_bInGate = false;
    m_pGate->Leave();
}

DWORD CRunner::RunWorker() {
    const CRunCloser closer(*this);
    const RunCode run = m_outcome.m_run;
    // No exception may end the thread. The program throws none of its own, but memory can run
    // out; a run stopped by any exception is a failed run.
    UINT result = 0;
    std::string refusal;
    try {
        if (m_pGate) m_bInGate = m_pGate->Enter(refusal);
        if (m_pGate && !m_bInGate) {
            // Another run holds the folder or the installation: nothing was looked at.
            result = IDS_ANOTHER_RUN_CLICK;
        } else if (run == RunCode::kRestore && m_pGate && !UsableBackupExists(m_work)) {
            // The window offered the restore when it last looked; the backup is gone since.
            result = IDS_NO_BACKUP_TO_RESTORE;
        } else {
            result = run == RunCode::kSwitch ? RunSwitch() : RunRestore();
        }
    } catch (...) {
        result = FailureOf(run);
        m_view.Progress().SetPos(0);
    }
    LeaveGate();
    try {
        if (!refusal.empty()) {
            m_view.SetStatus(0);
            m_view.ShowMessageText(refusal, MB_ICONHAND);
        } else if (result != 0) {
            m_view.SetStatus(0);
            m_strStopBox = m_strStopDetail.empty() ? LoadText(result) : LoadText(result) + "\n" + m_strStopDetail;
            if (m_strStopDetail.empty())
                m_view.ShowMessage(result, MB_ICONHAND);
            else
                m_view.ShowMessageText(LoadText(result) + "\n" + m_strStopDetail, MB_ICONHAND);
        }
    } catch (...) {
        // The box could not be shown; the run still ends.
    }
    // Read by the window's thread only after the worker has ended.
    m_outcome.m_nResult = result;
    if (run == RunCode::kSwitch) m_outcome.m_nRows = m_work.m_records.size();
    m_outcome.m_counts = m_work.m_counts;
    m_outcome.m_counts.m_nTakenIn = m_nTakenIn;
    // A backup that failed removed what it had copied, and the installation was not touched.
    if (result == IDS_BACKUP_FAILED) m_outcome.m_counts.m_nCopied = 0;
    return result != 0 ? 1 : 0;
}

UINT CRunner::RunSwitch() {
    // Nothing is touched, and no backup taken, for a switch that can copy nothing.
    if (!InstallationFound(m_work.m_installedSet)) return IDS_NO_INSTALLATION;
    if (m_work.m_records.empty()) return IDS_NO_ROWS;
    if (const UINT failed = AdoptRecordedBackup()) return failed;
    if (const UINT failed = FinishCutTakeIn()) return failed;
    // One walk of each installed and backup folder serves the backup's check, its bringing up to
    // date and the switch's record; only a new backup needs a walk of its own.
    m_work.StartPhase();
    CInstallationState state;
    if (!ClassifyInstallation(m_work, state)) return Stopped(IDS_BACKUP_FAILED);
    bool fresh = false;
    if (const UINT refused = CheckOwnBackup(state, fresh)) return refused;
    if (!BackupExists(m_work.m_backupSet)) {
        // With no backup anywhere, a backup taken now would hold the old look as the originals:
        // the installation stays as it is.
        if (RecordSaysSwitched(m_work) || WrittenStillInstalled(m_work) || LooksSwitched(m_work)) {
            // KELOⅡ updated in place while switched: the originals are those of the older version.
            m_strStopDetail = UpgradedDetail(m_work);
            return m_strStopDetail.empty() ? IDS_ORIGINALS_NOT_FOUND : IDS_UPGRADED_SWITCHED;
        }
        m_view.SetStatus(IDS_BACKUP_RUNNING);
        if (!BackupIcons()) return Stopped(IDS_BACKUP_FAILED);
        fresh = true;
    }
    if (fresh) {
        m_work.StartPhase();
        state = CInstallationState();
        if (!ClassifyInstallation(m_work, state)) return Stopped(IDS_BACKUP_FAILED);
    }
    // Every installed bitmap that changed since the backup goes into it first, mapped or not, so
    // that a later restore never puts an older original over it.
    if (!TakeInNewer(state, 0)) return Stopped(IDS_BACKUP_FAILED);
    // Every overwrite is judged by the target's bytes, against the record as it stands before
    // this run names its own targets.
    COverwriteRule rule(m_work, state);
    m_view.SetStatus(IDS_SWITCH_RUNNING);
    // What the switch is about to write is on the disk before its first write: a cut copy is
    // then known as the tool's, never taken for a newer original. Nothing is written without it.
    if (!RecordSwitchStarting(m_work, state)) return Stopped(IDS_BACKUP_FAILED);
    state.KeepRecordOnly();
    const std::size_t takenInBefore = state.m_takenIn.size();
    const bool switched = SwitchIcons(state, rule);
    NoteTakenIn({state.m_takenIn.begin() + static_cast<std::ptrdiff_t>(takenInBefore), state.m_takenIn.end()});
    NoteBroken(state, RunCode::kSwitch);
    if (!switched) return Stopped(IDS_SWITCH_FAILED);
    // Every row missing: no old look was installed, and saying so is no success.
    if (m_work.m_counts.m_nCopied == 0) return Stopped(NothingSwitched());
    CIconTableWriter table(m_work.m_strProgramFolder);
    table.m_pRecords = &m_work.m_records;
    table.m_pInstalledSet = &m_work.m_installedSet;
    table.m_pBackupSet = &m_work.m_backupSet;
    table.m_pHolds = &m_work.m_holds;
    const bool tableWritten = table.WriteTable();
    // A table that could not be written is not offered: the page there is older, or cut short.
    if (!tableWritten) m_work.AddRunLine(table.m_strPath + " : " + LoadText(IDS_TABLE_NOT_WRITTEN));
    WriteRunLog(m_work);
    m_outcome.m_bTableNotWritten = !tableWritten;
    m_view.SetStatus(IDS_SWITCH_DONE);
    const std::size_t missing = m_work.m_counts.m_nMissing;
    const std::size_t unusable = m_work.m_counts.m_nUnusable;
    // The box's last lines: the newer originals taken in, and the bitmaps not found or not usable
    // (appended, not prefixed: GCC 12 warns of a false overlap in "\n" + a temporary).
    std::string moreLines = TakenInLine();
    if (!state.m_noWholeCopy.empty()) {
        std::string names;
        for (const std::string& path : state.m_noWholeCopy) names.append("\n").append(ShownPath(m_work, path));
        moreLines.append("\n").append(FormatText(IDS_NO_WHOLE_COPY_FILES, {names}));
    }
    if (missing != 0) moreLines.append("\n").append(FormatText(IDS_ROWS_MISSING, {std::to_string(missing)}));
    if (unusable != 0) moreLines.append("\n").append(FormatText(IDS_ROWS_UNUSABLE, {std::to_string(unusable)}));
    LeaveGate();
    if (!tableWritten) {
        m_view.ShowMessageText(LoadText(IDS_SWITCH_DONE) + "\n" + LoadText(IDS_TABLE_NOT_WRITTEN) + moreLines,
                               MB_ICONEXCLAMATION);
        return 0;
    }
    constexpr UINT kQuestion = MB_YESNO | MB_ICONQUESTION;
    const int answer = moreLines.empty()
                           ? m_view.ShowMessage(IDS_SWITCH_DONE_ASK_TABLE, kQuestion)
                           : m_view.ShowMessageText(LoadText(IDS_SWITCH_DONE_ASK_TABLE) + moreLines, kQuestion);
    if (answer == IDYES) table.OpenTable();
    return 0;
}

UINT CRunner::RunRestore() {
    // Without an installation there is no folder to restore into.
    if (!InstallationFound(m_work.m_installedSet)) return IDS_NO_INSTALLATION;
    if (const UINT failed = AdoptRecordedBackup()) return failed;
    if (const UINT failed = FinishCutTakeIn()) return failed;
    m_view.SetStatus(IDS_RESTORE_RUNNING);
    if (!RestoreIcons()) return Stopped(IDS_RESTORE_FAILED);
    // The rest is restored; the record still says switched, since those bitmaps may be.
    if (m_work.m_counts.m_nDamaged > 0) return Stopped(IDS_RESTORE_DAMAGED);
    // Only a complete restore: after a partial one some bitmaps still show the old look.
    WriteSwitchRecord(false);
    WriteRunLog(m_work);
    m_view.SetStatus(IDS_RESTORE_DONE);
    LeaveGate();
    const std::string takenInLine = TakenInLine();
    if (takenInLine.empty())
        m_view.ShowMessage(IDS_RESTORE_DONE, MB_ICONASTERISK);
    else
        m_view.ShowMessageText(LoadText(IDS_RESTORE_DONE) + takenInLine, MB_ICONASTERISK);
    return 0;
}

// The first step of either run, before anything else: a tool in a new folder takes the complete
// backup that the record names elsewhere as its own, and then neither run needs another.
UINT CRunner::AdoptRecordedBackup() {
    if (BackupExists(m_work.m_backupSet)) return 0;
    CIconSet found;
    if (!FindRecordedBackup(m_work, found)) return 0;
    m_view.SetStatus(IDS_BACKUP_RUNNING);
    m_work.StartPhase();
    return AdoptBackup(m_work, found) ? 0 : Stopped(IDS_BACKUP_FAILED);
}

// A take-in that a kill or a power cut cut off is finished, or undone, before anything looks at
// the backup: half-way, its files do not agree with its list.
UINT CRunner::FinishCutTakeIn() {
    m_work.StartPhase();
    std::vector<CInstallationState::CTakenIn> takenIn;
    const bool finished = FinishTakeIn(m_work, takenIn);
    NoteTakenIn(takenIn);
    return finished ? 0 : Stopped(IDS_BACKUP_FAILED);
}

void CRunner::NoteTakenIn(const std::vector<CInstallationState::CTakenIn>& takenIn) {
    for (const CInstallationState::CTakenIn& file : takenIn) {
        if (file.m_bMended) {
            m_work.m_runNotes.push_back(
                FormatText(IDS_MENDED, {ShownPath(m_work, file.m_strInstalled), ShownPath(m_work, file.m_strAside)}));
            ++m_nMended;
            continue;
        }
        ++m_nTakenIn;
        m_work.m_runNotes.push_back(file.m_strAside.empty()
                                        ? FormatText(IDS_TAKEN_IN_ADDED, {ShownPath(m_work, file.m_strInstalled)})
                                        : FormatText(IDS_TAKEN_IN, {ShownPath(m_work, file.m_strInstalled),
                                                                    ShownPath(m_work, file.m_strAside)}));
    }
}

void CRunner::NoteBroken(CInstallationState& state, RunCode run) {
    for (const std::string& path : state.m_broken)
        m_work.m_runNotes.push_back(
            FormatText(run == RunCode::kSwitch ? IDS_BROKEN_KEPT : IDS_BROKEN_RESTORED, {ShownPath(m_work, path)}));
    m_nBroken += state.m_broken.size();
    m_bBrokenRestored = run == RunCode::kRestore;
    state.m_broken.clear();
}

// Newer originals are taken into the backup as the backup is taken: with its status and bar.
bool CRunner::TakeInNewer(CInstallationState& state, UINT runningStatus) {
    const std::size_t count = CountNewerOriginals(state);
    if (count == 0) return true;
    m_view.SetStatus(IDS_BACKUP_RUNNING);
    StartProgress(m_view.Progress(), static_cast<std::uint32_t>(count));
    const bool ok = TakeInNewerOriginals(m_work, state);
    m_view.Progress().SetPos(0);
    NoteTakenIn(state.m_takenIn);
    state.m_takenIn.clear();
    if (ok && runningStatus) m_view.SetStatus(runningStatus);
    return ok;
}

std::string CRunner::TakenInLine() const {
    // Appended, not prefixed: GCC 12 warns of a false overlap in "\n" + a temporary.
    std::string line;
    if (m_nMended != 0) line.append("\n").append(FormatText(IDS_MENDED_COUNT, {std::to_string(m_nMended)}));
    if (m_nTakenIn != 0) line.append("\n").append(FormatText(IDS_TAKEN_IN_COUNT, {std::to_string(m_nTakenIn)}));
    if (m_nBroken != 0)
        line.append("\n").append(
            FormatText(m_bBrokenRestored ? IDS_BROKEN_RESTORED_COUNT : IDS_BROKEN_COUNT, {std::to_string(m_nBroken)}));
    return line;
}

// A backup that does not agree with its list is never relied on. While the installation may be
// switched, the damaged files' originals may be nowhere else: the switch stops before it touches
// anything, and the restore can still bring back the rest. Otherwise the installation holds the
// originals: the damaged folder is kept aside under a new name, never deleted, and a new backup
// is taken in its place.
UINT CRunner::CheckOwnBackup(const CInstallationState& state, bool& keptAside) {
    std::array<bool, 2> damaged{};
    if (CheckBackup(m_work, state, damaged) == BackupHealth::kSound) return 0;
    if (RecordSaysSwitched(m_work) || WrittenStillInstalled(m_work) || LooksSwitched(m_work))
        return Stopped(IDS_SWITCH_BACKUP_DAMAGED);
    const std::array<const std::string*, 2> folders = {&m_work.m_backupSet.m_strIcon16Folder,
                                                       &m_work.m_backupSet.m_strIcon24Folder};
    for (std::size_t s = 0; s < folders.size(); ++s) {
        if (!damaged[s]) continue;
        const std::string aside = KeepDamagedAside(m_work, *folders[s]);
        if (aside.empty()) return Stopped(IDS_BACKUP_FAILED);
        m_work.m_runNotes.push_back(
            FormatText(IDS_DAMAGED_KEPT_ASIDE, {ShownPath(m_work, *folders[s]), ShownPath(m_work, aside)}));
        keptAside = true;
    }
    return 0;
}

UINT CRunner::Stopped(UINT result) {
    // Each damaged backup file has its line, in the order of their paths.
    std::sort(m_work.m_damaged.begin(), m_work.m_damaged.end());
    for (const std::string& path : m_work.m_damaged) m_work.AddRunLine(DamagedLine(m_work, path));
    const bool damage = result == IDS_RESTORE_DAMAGED || result == IDS_SWITCH_BACKUP_DAMAGED;
    m_strStopDetail = damage ? DamagedDetail(m_work, result) : StopDetail(m_work, result);
    if (!m_strStopDetail.empty()) m_work.AddRunLine(m_strStopDetail);
    WriteRunLog(m_work);
    return result;
}

UINT CRunner::NothingSwitched() const {
    // The old looks' folders are missing: the KELO folder is what the user must bring. With the
    // folder there, old looks it could not use, then old IDs that name none of its files, then
    // installed bitmaps that were not there.
    const CCopyCounts& counts = m_work.m_counts;
    const bool noOldLookFolder =
        !PathExists(m_work.m_oldLookSet.m_strIcon16Folder) && !PathExists(m_work.m_oldLookSet.m_strIcon24Folder);
    if (noOldLookFolder) return IDS_NO_OLD_LOOK;
    if (counts.m_nUnusable > 0) return IDS_NO_USABLE_OLD_LOOK;
    if (counts.m_nOldLookMissing == counts.m_nMissing) return IDS_NO_OLD_LOOK_IDS;
    return IDS_NO_INSTALLED_BITMAPS;
}

// A new backup holds the installation as it is, with nothing of the tool's in it.
bool CRunner::BackupIcons() {
    m_work.StartPhase();
    return TakeBackup(m_work) && RecordNewBackup(m_work);
}

// The phase was started by the run, before the take-in: the counts are the switch's copies.
bool CRunner::SwitchIcons(CInstallationState& state, COverwriteRule& rule) {
    const bool wasSwitched = RecordSaysSwitched(m_work);
    // Recorded before the first installed bitmap is overwritten. A record that cannot be written
    // leaves a line in the log, and the switch goes on: the backup is there all the same.
    WriteSwitchRecord(true);
    StartProgress(m_view.Progress(), static_cast<std::uint32_t>(2 * m_work.m_records.size()));
    m_work.m_strCommaHint = LoadText(IDS_MAP_COMMA_NEEDS_QUOTES);
    bool ok = true;
    // Made whole before the first copy: the second size's pass must not grow the working set.
    std::array<std::vector<CRowWrite>, 2> writes;
    for (std::vector<CRowWrite>& size : writes) size.assign(m_work.m_records.size(), CRowWrite());
    // Both sizes are copied, whatever the first gave.
    const CSizeFolders sizes = SizeFolders(m_work.m_oldLookSet, m_work.m_installedSet);
    for (std::size_t s = 0; s < sizes.size(); ++s)
        ok = CopyMapped(m_work, sizes[s].m_strFrom, sizes[s].m_strTo, &writes[s], &rule, s) && ok;
    m_view.Progress().SetPos(0);
    // A record left in progress keeps every target the tool's: safe, and the log says so.
    RecordSwitchDone(m_work, state, writes);
    // A switch that wrote nothing leaves the installation as it found it, and says so.
    if (m_work.m_counts.m_nCopied == 0 && m_work.m_counts.m_nFailed == 0 && !wasSwitched) WriteSwitchRecord(false);
    return ok;
}

bool CRunner::RestoreIcons() {
    m_work.StartPhase();
    CInstallationState state;
    if (!ClassifyInstallation(m_work, state) || !TakeInNewer(state, IDS_RESTORE_RUNNING)) return false;
    COverwriteRule rule(m_work, state);
    if (!RecordRestoreStarting(m_work, state)) return false;
    const bool ok = RestoreBackup(m_work, state, &rule);
    NoteTakenIn(state.m_takenIn);
    NoteBroken(state, RunCode::kRestore);
    RecordRestoreDone(m_work, state, ok && m_work.m_counts.m_nDamaged == 0);
    return ok;
}

bool CRunner::WriteSwitchRecord(bool switched) {
    const LONG status = SaveSwitchRecord(m_work, switched);
    if (status == ERROR_SUCCESS) return true;
    m_work.AddRunLine("HKEY_LOCAL_MACHINE\\" + RecordKeyOf(m_work.m_backupSet.m_strVersion) +
                      " : 切り替えの記録を書き込めませんでした (エラー " + std::to_string(status) + ": " +
                      SystemErrorText(static_cast<DWORD>(status)) + ")");
    return false;
}

} // namespace tessival
