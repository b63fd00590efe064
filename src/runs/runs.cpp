// The switch and restore runs, on one worker thread at a time.
#include "runs/runs.h"

#include <process.h>

#include <new>

#include "files/icon_table.h"
#include "files/link_check.h"
#include "files/path_utils.h"
#include "runs/messages.h"

namespace tessival {

namespace {

// A backup is copied here first and renamed into place once every file is in: the folders that
// BackupExists counts never hold a partial backup, whatever stops the copy.
std::string PartialFolder(const std::string& backupFolder) { return backupFolder + ".partial"; }

// Removes a folder of plain files, read-only ones too (copies keep the source's attributes).
void RemoveFileFolder(const std::string& folder) {
    const std::string dir = AddTrailingSeparator(folder);
    WIN32_FIND_DATAA data;
    CUniqueFind find(FindFirstFileA((dir + "*.*").c_str(), &data));
    if (find) {
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::string path = dir + data.cFileName;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        } while (FindNextFileA(find.get(), &data));
    }
    find.reset();
    RemoveDirectoryA(StripTrailingSeparator(folder).c_str());
}

} // namespace

CRunner::CRunner(CWorkContext& work, IRunView& view) : m_work(work), m_view(view) {}

CRunner::~CRunner() { WaitForWorker(); }

bool CRunner::IsRunActive() const {
    return m_hWorker && WaitForSingleObject(m_hWorker.get(), 0) == WAIT_TIMEOUT;
}

void CRunner::WaitForWorker() const {
    if (m_hWorker) WaitForSingleObject(m_hWorker.get(), INFINITE);
}

void CRunner::OnSwitchClicked() {
    // A click queued before the worker disabled the buttons must not start a second run.
    if (IsRunActive()) return;
    if (!m_work.LoadIconMap()) {
        m_view.ShowMessage(IDS_MAP_READ_FAILED, MB_ICONHAND);
        return;
    }
    StartWorker(RUN_SWITCH);
}

void CRunner::OnRestoreClicked() {
    if (IsRunActive()) return;
    StartWorker(RUN_RESTORE);
}

void CRunner::StartWorker(int run) {
    // The worker reads the run code, so it is stored before the thread exists.
    m_nRun = run;
    m_hWorker.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CRunner::RunWorker, this, 0, nullptr)));
}

unsigned __stdcall CRunner::RunWorker(void* runner) {
    CRunner& self = *static_cast<CRunner*>(runner);
    self.m_view.EnableButton(IDC_SWITCH_BUTTON, false);
    self.m_view.EnableButton(IDC_RESTORE_BUTTON, false);
    UINT result = 0;
    try {
        if (self.m_nRun == RUN_SWITCH)
            result = self.RunSwitch();
        else if (self.m_nRun == RUN_RESTORE)
            result = self.RunRestore();
    } catch (const std::bad_alloc&) {
        // No exception may end the thread with the buttons disabled; report the run as failed.
        result = self.m_nRun == RUN_SWITCH ? IDS_SWITCH_FAILED : IDS_RESTORE_FAILED;
        self.m_view.Progress().SetPos(0);
    }
    if (result != 0) {
        self.m_view.SetStatusText(std::string());
        self.m_view.ShowMessage(result, MB_ICONHAND);
    }
    self.m_view.EnableButton(IDC_SWITCH_BUTTON, true);
    self.m_view.EnableButton(IDC_RESTORE_BUTTON, BackupExists(self.m_work.m_backupSet));
    return result != 0 ? 1 : 0;
}

UINT CRunner::RunSwitch() {
    if (!BackupExists(m_work.m_backupSet)) {
        m_view.SetStatusText(LoadText(IDS_BACKUP_RUNNING));
        if (!BackupIcons()) {
            m_work.WriteRunLog();
            return IDS_BACKUP_FAILED;
        }
    }
    m_view.SetStatusText(LoadText(IDS_SWITCH_RUNNING));
    if (!CompleteBackup()) {
        m_work.WriteRunLog();
        return IDS_BACKUP_FAILED;
    }
    if (!SwitchIcons()) {
        m_work.WriteRunLog();
        return IDS_SWITCH_FAILED;
    }
    CIconTableWriter table(m_work.m_strProgramFolder);
    table.m_pRecords = &m_work.m_records;
    table.m_pInstalledSet = &m_work.m_installedSet;
    table.m_pBackupSet = &m_work.m_backupSet;
    table.WriteTable();
    m_work.WriteRunLog();
    m_view.SetStatusText(LoadText(IDS_SWITCH_DONE));
    if (m_view.ShowMessage(IDS_SWITCH_DONE_ASK_TABLE, MB_YESNO | MB_ICONQUESTION) == IDYES) table.OpenTable();
    return 0;
}

UINT CRunner::RunRestore() {
    m_view.SetStatusText(LoadText(IDS_RESTORE_RUNNING));
    if (!RestoreIcons()) {
        m_work.WriteRunLog();
        return IDS_RESTORE_FAILED;
    }
    m_work.WriteRunLog();
    m_view.SetStatusText(LoadText(IDS_RESTORE_DONE));
    m_view.ShowMessage(IDS_RESTORE_DONE, MB_ICONASTERISK);
    return 0;
}

bool CRunner::BackupIcons() {
    m_work.m_runLines.clear();
    if (!IsBackupLinkFree(m_work.m_backupSet, m_work.m_strProgramFolder)) return false;
    const CIconSet& installed = m_work.m_installedSet;
    const CIconSet& backup = m_work.m_backupSet;
    struct Size {
        const std::string& from;
        const std::string& to;
    };
    const Size sizes[] = {{installed.m_strIcon16Folder, backup.m_strIcon16Folder},
                          {installed.m_strIcon24Folder, backup.m_strIcon24Folder}};

    // A size whose backup folder is already in place keeps it untouched: it is complete (only
    // complete folders are renamed into place), and the installed bitmaps may be switched since.
    std::uint32_t total = 0;
    bool pending[2] = {};
    for (int i = 0; i < 2; ++i) {
        pending[i] = !PathExists(sizes[i].to);
        if (pending[i]) total += m_work.CopyFolder(sizes[i].from, std::string());
    }
    m_view.Progress().SetRange(total);
    m_view.Progress().SetPos(0);

    for (int i = 0; i < 2; ++i) {
        if (!pending[i]) continue;
        const std::string partial = PartialFolder(sizes[i].to);
        if (PathExists(partial)) RemoveFileFolder(partial); // left by an earlier, interrupted backup
        CreateDirectoryA(partial.c_str(), nullptr);
    }
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        if (pending[i] && m_work.CopyFolder(sizes[i].from, PartialFolder(sizes[i].to)) < 0) ok = false;
    }
    for (int i = 0; i < 2 && ok; ++i) {
        if (pending[i] && !MoveFileA(PartialFolder(sizes[i].to).c_str(), sizes[i].to.c_str())) ok = false;
    }
    if (!ok) {
        for (int i = 0; i < 2; ++i) {
            if (pending[i] && PathExists(PartialFolder(sizes[i].to))) RemoveFileFolder(PartialFolder(sizes[i].to));
        }
    }
    m_view.Progress().SetPos(0);
    return ok;
}

// An installed bitmap that the backup lacks was added after the backup was taken, or was there
// when the backup found the installed folders missing. The tool has never switched it, so it is
// an original, and the switch would overwrite it with no copy kept: copy it into the backup
// first. Each copy goes through the partial folder and is renamed into place, so a copy cut off
// by a crash never stands in the backup.
bool CRunner::CompleteBackup() {
    m_work.m_runLines.clear();
    if (!IsBackupLinkFree(m_work.m_backupSet, m_work.m_strProgramFolder)) return false;
    const CIconSet& installed = m_work.m_installedSet;
    const CIconSet& backup = m_work.m_backupSet;
    const std::string* sizes[][2] = {{&installed.m_strIcon16Folder, &backup.m_strIcon16Folder},
                                     {&installed.m_strIcon24Folder, &backup.m_strIcon24Folder}};
    bool ok = true;
    for (const auto& size : sizes) {
        const std::string from = AddTrailingSeparator(*size[0]);
        const std::string to = AddTrailingSeparator(*size[1]);
        const std::string partial = PartialFolder(*size[1]);
        bool staging = false;
        WIN32_FIND_DATAA data;
        CUniqueFind find(FindFirstFileA((from + "*.*").c_str(), &data));
        if (!find) continue;
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || PathExists(to + data.cFileName)) continue;
            if (!staging) {
                if (PathExists(partial)) RemoveFileFolder(partial); // left by an interrupted run
                CreateDirectoryA(partial.c_str(), nullptr);
                staging = true;
            }
            const std::string staged = AddTrailingSeparator(partial) + data.cFileName;
            if (!CopyFileA((from + data.cFileName).c_str(), staged.c_str(), FALSE) ||
                !MoveFileA(staged.c_str(), (to + data.cFileName).c_str())) {
                m_work.AddRunLine(from + data.cFileName + " -> " + to + data.cFileName);
                ok = false;
            }
        } while (FindNextFileA(find.get(), &data));
        find.reset();
        if (staging) RemoveFileFolder(partial);
    }
    return ok;
}

bool CRunner::SwitchIcons() {
    m_work.m_runLines.clear();
    m_view.Progress().SetRange(static_cast<std::uint32_t>(2 * m_work.m_records.size()));
    m_view.Progress().SetPos(0);
    const bool a = m_work.CopyMapped(m_work.m_oldLookSet.m_strIcon16Folder, m_work.m_installedSet.m_strIcon16Folder);
    const bool b = m_work.CopyMapped(m_work.m_oldLookSet.m_strIcon24Folder, m_work.m_installedSet.m_strIcon24Folder);
    m_view.Progress().SetPos(0);
    return a && b;
}

bool CRunner::RestoreIcons() {
    m_work.m_runLines.clear();
    const CIconSet& installed = m_work.m_installedSet;
    const CIconSet& backup = m_work.m_backupSet;
    const int a = m_work.CopyFolder(backup.m_strIcon16Folder, std::string());
    const int b = m_work.CopyFolder(backup.m_strIcon24Folder, std::string());
    m_view.Progress().SetRange(static_cast<std::uint32_t>(a + b));
    m_view.Progress().SetPos(0);
    const int c = m_work.CopyFolder(backup.m_strIcon16Folder, installed.m_strIcon16Folder);
    const int d = m_work.CopyFolder(backup.m_strIcon24Folder, installed.m_strIcon24Folder);
    m_view.Progress().SetPos(0);
    return c >= 0 && d >= 0;
}

} // namespace tessival
