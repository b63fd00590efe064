// The switch and restore runs, on one worker thread at a time: the steps of each run, its status
// texts, result codes and boxes. The file work itself is the work context's.
#include "runs/runs.h"

#include <process.h>

#include "files/icon_table.h"
#include "runs/map_message.h"
#include "runs/messages.h"

namespace tessival {

CRunner::CRunner(CWorkContext& work, IRunView& view) : m_work(work), m_view(view) {}

CRunner::~CRunner() {
    WaitForWorker();
}

DWORD CRunner::WaitForWorker() {
    if (!m_hWorker) return 0;
    WaitForSingleObject(m_hWorker.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeThread(m_hWorker.get(), &code);
    m_hWorker.reset();
    return code;
}

void CRunner::OnSwitchClicked() {
    // A click queued before the worker disabled the buttons must not start a second run.
    if (IsRunActive()) return;
    CMapLoadResult map;
    if (!m_work.LoadIconMap(&map)) {
        m_outcome = CRunOutcome();
        m_outcome.m_nRun = RUN_SWITCH;
        m_outcome.m_nResult = IDS_MAP_READ_FAILED;
        m_view.SetStatus(0);
        m_view.ShowMessageText(MapFailureText(map), MB_ICONHAND);
        return;
    }
    StartWorker(RUN_SWITCH);
}

void CRunner::OnRestoreClicked() {
    if (IsRunActive()) return;
    StartWorker(RUN_RESTORE);
}

void CRunner::StartWorker(int run) {
    // The worker reads the run code, so it is stored before the thread exists. The buttons go
    // off before the click's handler returns, so no later message sees them enabled mid-run.
    m_outcome = CRunOutcome();
    m_outcome.m_nRun = run;
    m_work.StartPhase();
    m_view.OnRunStarted();
    m_hWorker.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CRunner::RunWorker, this, 0, nullptr)));
}

unsigned __stdcall CRunner::RunWorker(void* runner) {
    CRunner& self = *static_cast<CRunner*>(runner);
    const int run = self.m_outcome.m_nRun;
    // No exception may end the thread: the buttons come back only through OnRunEnded. The
    // program throws none of its own, but memory can run out; a run stopped by any exception
    // is a failed run.
    UINT result = 0;
    try {
        if (run == RUN_SWITCH)
            result = self.RunSwitch();
        else if (run == RUN_RESTORE)
            result = self.RunRestore();
    } catch (...) {
        result = run == RUN_SWITCH ? IDS_SWITCH_FAILED : IDS_RESTORE_FAILED;
        self.m_view.Progress().SetPos(0);
    }
    bool backupExists = false;
    try {
        if (result != 0) {
            self.m_view.SetStatus(0);
            self.m_view.ShowMessage(result, MB_ICONHAND);
        }
        backupExists = self.m_work.UsableBackupExists();
    } catch (...) {
        // The box could not be shown; the run still ends, with the restore button off.
    }
    // Read by the window's thread only after the worker has ended.
    CRunOutcome& outcome = self.m_outcome;
    outcome.m_nResult = result;
    if (run == RUN_SWITCH) outcome.m_nRows = self.m_work.m_records.size();
    outcome.m_counts = self.m_work.m_counts;
    // A backup that failed removed what it had copied, and the installation was not touched.
    if (result == IDS_BACKUP_FAILED) outcome.m_counts.m_nCopied = 0;
    self.m_view.OnRunEnded(backupExists);
    return result != 0 ? 1 : 0;
}

UINT CRunner::RunSwitch() {
    if (const UINT failed = AdoptRecordedBackup()) return failed;
    if (!BackupExists(m_work.m_backupSet)) {
        // With no backup anywhere, a backup taken now would hold the old look as the originals:
        // the installation stays as it is.
        if (m_work.RecordSaysSwitched() || m_work.LooksSwitched()) return IDS_ORIGINALS_NOT_FOUND;
        m_view.SetStatus(IDS_BACKUP_RUNNING);
        if (!BackupIcons()) return Stopped(IDS_BACKUP_FAILED);
    }
    m_view.SetStatus(IDS_SWITCH_RUNNING);
    m_work.StartPhase();
    if (!m_work.CompleteBackup()) return Stopped(IDS_BACKUP_FAILED);
    if (!SwitchIcons()) return Stopped(IDS_SWITCH_FAILED);
    CIconTableWriter table(m_work.m_strProgramFolder);
    table.m_pRecords = &m_work.m_records;
    table.m_pInstalledSet = &m_work.m_installedSet;
    table.m_pBackupSet = &m_work.m_backupSet;
    table.WriteTable();
    m_work.WriteRunLog();
    m_view.SetStatus(IDS_SWITCH_DONE);
    if (m_view.ShowMessage(IDS_SWITCH_DONE_ASK_TABLE, MB_YESNO | MB_ICONQUESTION) == IDYES) table.OpenTable();
    return 0;
}

UINT CRunner::RunRestore() {
    if (const UINT failed = AdoptRecordedBackup()) return failed;
    m_view.SetStatus(IDS_RESTORE_RUNNING);
    if (!RestoreIcons()) return Stopped(IDS_RESTORE_FAILED);
    // Only a complete restore: after a partial one some bitmaps still show the old look.
    m_work.WriteSwitchRecord(false);
    m_work.WriteRunLog();
    m_view.SetStatus(IDS_RESTORE_DONE);
    m_view.ShowMessage(IDS_RESTORE_DONE, MB_ICONASTERISK);
    return 0;
}

// The first step of either run, before anything else: a tool in a new folder takes the complete
// backup that the record names elsewhere as its own, and then neither run needs another.
UINT CRunner::AdoptRecordedBackup() {
    if (BackupExists(m_work.m_backupSet)) return 0;
    CIconSet found;
    if (!m_work.FindRecordedBackup(found)) return 0;
    m_view.SetStatus(IDS_BACKUP_RUNNING);
    m_work.StartPhase();
    return m_work.AdoptBackup(found) ? 0 : Stopped(IDS_BACKUP_FAILED);
}

UINT CRunner::Stopped(UINT result) {
    m_work.WriteRunLog();
    return result;
}

bool CRunner::BackupIcons() {
    m_work.StartPhase();
    return m_work.TakeBackup();
}

bool CRunner::SwitchIcons() {
    m_work.StartPhase();
    // Recorded before the first installed bitmap is overwritten. A record that cannot be written
    // leaves a line in the log, and the switch goes on: the backup is there all the same.
    m_work.WriteSwitchRecord(true);
    m_view.Progress().SetRange(static_cast<std::uint32_t>(2 * m_work.m_records.size()));
    m_view.Progress().SetPos(0);
    bool ok = true;
    // Both sizes are copied, whatever the first gave.
    for (const CFolderPair& size : SizeFolders(m_work.m_oldLookSet, m_work.m_installedSet))
        ok = m_work.CopyMapped(size.m_strFrom, size.m_strTo) && ok;
    m_view.Progress().SetPos(0);
    return ok;
}

bool CRunner::RestoreIcons() {
    m_work.StartPhase();
    const CSizeFolders sizes = SizeFolders(m_work.m_backupSet, m_work.m_installedSet);
    std::uint32_t total = 0;
    for (const CFolderPair& size : sizes) total += m_work.CopyFolder(size.m_strFrom, std::string());
    m_view.Progress().SetRange(total);
    m_view.Progress().SetPos(0);
    bool ok = true;
    for (const CFolderPair& size : sizes) ok = m_work.CopyFolder(size.m_strFrom, size.m_strTo) >= 0 && ok;
    m_view.Progress().SetPos(0);
    return ok;
}

} // namespace tessival
