// Installation lookup in the registry and the folders of the three icon sets.
#include "files/icon_sets.h"

#include <windows.h>

#include "files/backup_list.h"
#include "win/file_system.h"
#include "win/path.h"
#include "win/registry.h"

namespace tessival {

namespace {
constexpr DWORD kValueBufferSize = 256;
}

CIconSet::CIconSet() {
    ReadInstallation();
}

bool CIconSet::ReadInstallValue(const char* subKey, const char* valueName, std::string& out) const {
    // Read into a buffer of a fixed size, as the installation's values have always been read.
    return ReadRegistryString(HKEY_LOCAL_MACHINE, subKey, valueName, kRegistryView32, out, kValueBufferSize) ==
           ERROR_SUCCESS;
}

bool CIconSet::ReadInstallation() {
    if (!ReadInstallValue(kInstallKey, kCurVerValue, m_strVersion)) return false;
    const std::string drawingKey = std::string(kInstallKey) + "\\" + m_strVersion + "\\Drawing";
    return ReadInstallValue(drawingKey.c_str(), nullptr, m_strDrawingFolder);
}

void CIconSet::Locate(IconSetKind kind, const std::string& programFolder, bool createBackupRoot) {
    std::string base;
    switch (kind) {
    case IconSetKind::kOldLook:
        base = AddTrailingSeparator(AddTrailingSeparator(programFolder) + kOldLookFolder);
        break;
    case IconSetKind::kInstalled:
        // No Drawing folder names no folders: never the root of the current drive.
        if (m_strDrawingFolder.empty()) {
            m_strIcon16Folder.clear();
            m_strIcon24Folder.clear();
            return;
        }
        base = AddTrailingSeparator(m_strDrawingFolder);
        break;
    case IconSetKind::kBackup: {
        const std::string dir = AddTrailingSeparator(Kelo2FolderOf(programFolder));
        if (createBackupRoot && !PathExists(dir)) CreateDirectoryA(dir.c_str(), nullptr);
        base = BackupFolderPrefix(dir, m_strVersion);
        break;
    }
    default:
        m_strIcon16Folder.clear();
        m_strIcon24Folder.clear();
        return;
    }
    SetFolders(base);
}

void CIconSet::SetFolders(const std::string& base) {
    m_strIcon16Folder = base + kIcon16;
    m_strIcon24Folder = base + kIcon24;
}

std::string BackupFolderPrefix(const std::string& kelo2Folder, const std::string& version) {
    return AddTrailingSeparator(kelo2Folder) + "v" + version + "_";
}

bool InstallationFound(const CIconSet& installed) {
    if (installed.m_strDrawingFolder.empty()) return false;
    return PathExists(installed.m_strIcon16Folder) || PathExists(installed.m_strIcon24Folder);
}

bool BackupExists(const CIconSet& backupSet) {
    for (const std::string* folder : {&backupSet.m_strIcon16Folder, &backupSet.m_strIcon24Folder}) {
        if (!PathExists(*folder)) return false;
        // Its files are checked as they are read, by the restore and the adoption: a check here
        // would read every file each time the window opens or a run ends. A list held by another
        // program for now says nothing against the backup.
        if (CBackupList::Check(*folder) == ListState::kDamaged) return false;
    }
    return true;
}

CSizeFolders SizeFolders(const CIconSet& from, const CIconSet& to) {
    return {CFolderPair{from.m_strIcon16Folder, to.m_strIcon16Folder},
            CFolderPair{from.m_strIcon24Folder, to.m_strIcon24Folder}};
}

} // namespace tessival
