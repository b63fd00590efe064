// Where the originals are kept: the record in the registry, the backup it names, and the test of
// an installation that already shows the old look.
#include "files/registry_record.h"

#include <windows.h>

#include "win/code_page.h"
#include "win/handles.h"
#include "win/path.h"
#include "win/registry.h"

namespace tessival {

LONG CSwitchRecord::Load(const std::string& version) {
    if (version.empty()) return ERROR_FILE_NOT_FOUND;
    CRegistryKey key;
    const LONG status = key.Open(HKEY_LOCAL_MACHINE, RecordKeyOf(version), KEY_QUERY_VALUE | kRegistryView32);
    if (status != ERROR_SUCCESS) return status;
    DWORD switched = 0;
    if (key.QueryDword(kSwitchedValue, switched) == ERROR_SUCCESS) m_bSwitched = switched != 0;
    std::string folder;
    if (key.QueryString(kBackupFolderValue, folder) == ERROR_SUCCESS) m_strBackupFolder = folder;
    return ERROR_SUCCESS;
}

LONG CSwitchRecord::Save(const std::string& version) const {
    CRegistryKey key;
    LONG status = key.Create(HKEY_LOCAL_MACHINE, RecordKeyOf(version), KEY_SET_VALUE | kRegistryView32);
    // The folder goes first: cut off between the two, the record names this backup with the flag
    // as it was, and no bitmap has been touched yet.
    if (status == ERROR_SUCCESS) status = key.SetString(kBackupFolderValue, m_strBackupFolder);
    if (status == ERROR_SUCCESS) status = key.SetDword(kSwitchedValue, m_bSwitched ? 1 : 0);
    if (status == ERROR_SUCCESS) status = key.Flush();
    return status;
}

LONG SaveSwitchRecord(const CWorkContext& work, bool switched) {
    const std::string& version = work.m_backupSet.m_strVersion;
    if (version.empty()) return ERROR_SUCCESS;
    CSwitchRecord record;
    record.m_bSwitched = switched;
    record.m_strBackupFolder = Kelo2FolderOf(work.m_strProgramFolder);
    return record.Save(version);
}

bool RecordSaysSwitched(const CWorkContext& work) {
    CSwitchRecord record;
    return record.Load(work.m_backupSet.m_strVersion) == ERROR_SUCCESS && record.m_bSwitched;
}

bool FindRecordedBackup(const CWorkContext& work, CIconSet& found) {
    CSwitchRecord record;
    if (record.Load(work.m_backupSet.m_strVersion) != ERROR_SUCCESS || record.m_strBackupFolder.empty()) return false;
    // The key is this version's, and so are the folder names looked for: a backup of another
    // version is never taken for this one.
    found = work.m_backupSet;
    found.SetFolders(BackupFolderPrefix(record.m_strBackupFolder, work.m_backupSet.m_strVersion));
    // This folder's own backup is missing, so a record naming this folder finds nothing here.
    return BackupExists(found);
}

bool UsableBackupExists(const CWorkContext& work) {
    if (BackupExists(work.m_backupSet)) return true;
    CIconSet found;
    return FindRecordedBackup(work, found);
}

std::string OtherVersionBackup(const CWorkContext& work) {
    const std::string kelo2 = AddTrailingSeparator(Kelo2FolderOf(work.m_strProgramFolder));
    const std::string suffix = std::string("_") + kIcon16;
    WIN32_FIND_DATAA found{};
    const CUniqueFind find(FindFirstFileA((kelo2 + "v*" + suffix).c_str(), &found));
    if (!find) return {};
    do {
        const std::string name = found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() <= 1 + suffix.size()) continue;
        const std::string version = name.substr(1, name.size() - 1 - suffix.size());
        if (FoldFileName(version) == FoldFileName(work.m_backupSet.m_strVersion)) continue;
        CIconSet other(work.m_backupSet);
        other.m_strVersion = version;
        other.SetFolders(BackupFolderPrefix(kelo2, version));
        if (BackupExists(other)) return version;
    } while (FindNextFileA(find.get(), &found));
    return {};
}

} // namespace tessival
