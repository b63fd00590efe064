// Taking and completing the backup of the installed bitmaps, staged and renamed into place.
#include "files/backup.h"

#include <windows.h>

#include <vector>

#include "files/folder_copy.h"
#include "win/code_page.h"
#include "win/file_find.h"
#include "win/file_system.h"
#include "win/link_check.h"
#include "win/path.h"

namespace tessival {

namespace {

// An empty staged folder for backupFolder, after whatever an interrupted run left there. The
// KELO2 folder it stands in is made with it when it is not there yet.
void StartStaging(CWorkContext& work, const std::string& backupFolder) {
    const std::string staged = StagedFolder(backupFolder);
    if (PathExists(staged)) RemoveFileFolder(staged);
    if (CreateDirectoryA(staged.c_str(), nullptr)) return;
    if (GetLastError() == ERROR_PATH_NOT_FOUND) {
        const std::string name = StripTrailingSeparator(backupFolder);
        const std::size_t cut = FindLastChar(name, '\\', SystemLeadBytes());
        const std::string root = cut == std::string::npos ? std::string() : name.substr(0, cut);
        if (!root.empty() && !CreateDirectoryA(root.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            work.NoteFailure({GetLastError(), root});
            return;
        }
        if (CreateDirectoryA(staged.c_str(), nullptr)) return;
    }
    // The copies into it fail and name their files; the folder's own error says why.
    work.NoteFailure({GetLastError(), staged});
}

// Copies each size's source folder into its backup folder, for each size whose backup folder is
// not there yet, through the staged folder; false when a copy failed, and then no backup folder is
// left behind by it. The sources are only read.
bool StageIntoBackup(CWorkContext& work, const CSizeFolders& sizes) {
    // A size whose backup folder is already in place keeps it untouched: it is complete (only
    // complete folders are renamed into place), and the installed bitmaps may be switched since.
    std::vector<CFolderPair> pending;
    for (const CFolderPair& size : sizes)
        if (!PathExists(size.m_strTo)) pending.push_back(size);
    StartProgress(work.m_progress, CountSourceFiles(work, pending));

    for (const CFolderPair& size : pending) StartStaging(work, size.m_strTo);
    bool ok = true;
    // Both sizes are copied, whatever the first gave.
    for (const CFolderPair& size : pending)
        ok = CopyFolder(work, size.m_strFrom, StagedFolder(size.m_strTo)) >= 0 && ok;
    for (const CFolderPair& size : pending) {
        if (!ok) break;
        ok = MoveFileA(StagedFolder(size.m_strTo).c_str(), size.m_strTo.c_str()) != FALSE;
        if (!ok) work.NoteFailure({GetLastError(), size.m_strTo});
    }
    if (!ok) {
        for (const CFolderPair& size : pending)
            if (PathExists(StagedFolder(size.m_strTo))) RemoveFileFolder(StagedFolder(size.m_strTo));
    }
    work.m_progress.SetPos(0);
    return ok;
}

} // namespace

bool IsBackupLinkFree(const CWorkContext& work) {
    for (const CFolderPair& size : SizeFolders(work.m_installedSet, work.m_backupSet)) {
        if (!IsLinkFreeBelow(work.m_strProgramFolder, size.m_strTo)) return false;
        if (!IsLinkFreeBelow(work.m_strProgramFolder, StagedFolder(size.m_strTo))) return false;
    }
    return true;
}

bool TakeBackup(CWorkContext& work) {
    return IsBackupLinkFree(work) && StageIntoBackup(work, SizeFolders(work.m_installedSet, work.m_backupSet));
}

// The found backup is another folder's only copy of the originals: it is read, never changed.
bool AdoptBackup(CWorkContext& work, const CIconSet& found) {
    return IsBackupLinkFree(work) && StageIntoBackup(work, SizeFolders(found, work.m_backupSet));
}

// An installed bitmap that the backup lacks was added after the backup was taken, or was there
// when the backup found the installed folders missing. The tool has never switched it, so it is
// an original, and the switch would overwrite it with no copy kept: it goes into the backup
// first. Each copy goes through the staged folder and is renamed into place, so a copy cut off
// by a crash never stands in the backup.
bool CompleteBackup(CWorkContext& work) {
    if (!IsBackupLinkFree(work)) return false;
    bool ok = true;
    for (const CFolderPair& size : SizeFolders(work.m_installedSet, work.m_backupSet)) {
        const std::string to = AddTrailingSeparator(size.m_strTo);
        const std::string staged = AddTrailingSeparator(StagedFolder(size.m_strTo));
        bool staging = false;
        CFileEnumerator installed(size.m_strFrom);
        for (std::string name; installed.Next(name);) {
            if (PathExists(to + name)) continue;
            if (!staging) {
                StartStaging(work, size.m_strTo);
                staging = true;
            }
            bool copied =
                work.CopyOneFile(installed.Folder() + name, staged + name, CopyTarget::kNew) == CopyEnd::kCopied;
            if (copied && !MoveFileA((staged + name).c_str(), (to + name).c_str())) {
                work.NoteFailure({GetLastError(), to + name});
                copied = false;
            }
            if (!copied) {
                work.AddRunLine(installed.Folder() + name + " -> " + to + name);
                ok = false;
            }
        }
        if (staging) RemoveFileFolder(StagedFolder(size.m_strTo));
    }
    return ok;
}

} // namespace tessival
