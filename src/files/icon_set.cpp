// Installation lookup in the registry and the folders of the three icon sets.
#include "files/icon_set.h"

#include <windows.h>

#include <cstring>

#include "files/handles.h"
#include "files/path_utils.h"

namespace tessival {

namespace {
constexpr DWORD kValueBufferSize = 256;
}

CIconSet::CIconSet() {
    ReadInstallation();
}

bool CIconSet::ReadInstallValue(const char* subKey, const char* valueName, std::string& out) const {
    BYTE buffer[kValueBufferSize] = {};
    DWORD size = kValueBufferSize;
    DWORD type = 0;
    // A 32-bit program sees the 32-bit registry view (Wow6432Node on 64-bit Windows), which is
    // where the installation has always kept these values; this build is 32-bit for that reason.
    CUniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    // The type is not examined: whatever bytes the value holds are taken as text.
    const LONG status = RegQueryValueExA(key.get(), valueName, nullptr, &type, buffer, &size);
    const void* nul = std::memchr(buffer, 0, kValueBufferSize);
    if (status == ERROR_SUCCESS && nul == nullptr) {
        // 256 bytes with no NUL: as much text as the buffer holds, so too long to take.
        out.clear();
        return false;
    }
    if (status == ERROR_MORE_DATA) {
        // The buffer's contents are undefined when the value does not fit.
        out.clear();
        return false;
    }
    out.assign(reinterpret_cast<const char*>(buffer), static_cast<const BYTE*>(nul) - buffer);
    return status == ERROR_SUCCESS;
}

bool CIconSet::ReadInstallation() {
    if (!ReadInstallValue(kInstallKey, kCurVerValue, m_strVersion)) return false;
    const std::string drawingKey = std::string(kInstallKey) + "\\" + m_strVersion + "\\Drawing";
    return ReadInstallValue(drawingKey.c_str(), nullptr, m_strDrawingFolder);
}

void CIconSet::Locate(int kind, const std::string& programFolder) {
    std::string base;
    switch (kind) {
    case ICONSET_OLD_LOOK:
        base = AddTrailingSeparator(AddTrailingSeparator(programFolder) + kOldLookFolder);
        break;
    case ICONSET_INSTALLED:
        base = AddTrailingSeparator(m_strDrawingFolder);
        break;
    case ICONSET_BACKUP: {
        const std::string dir = AddTrailingSeparator(AddTrailingSeparator(programFolder) + kBackupFolder);
        if (!PathExists(dir)) CreateDirectoryA(dir.c_str(), nullptr);
        base = BackupFolderPrefix(dir, m_strVersion);
        break;
    }
    default:
        m_strIcon16Folder.clear();
        m_strIcon24Folder.clear();
        return;
    }
    m_strIcon16Folder = base + kIcon16;
    m_strIcon24Folder = base + kIcon24;
}

std::string BackupFolderPrefix(const std::string& kelo2Folder, const std::string& version) {
    return AddTrailingSeparator(kelo2Folder) + "v" + version + "_";
}

bool BackupExists(const CIconSet& backupSet) {
    return PathExists(backupSet.m_strIcon16Folder) && PathExists(backupSet.m_strIcon24Folder);
}

CSizeFolders SizeFolders(const CIconSet& from, const CIconSet& to) {
    return {CFolderPair{from.m_strIcon16Folder, to.m_strIcon16Folder},
            CFolderPair{from.m_strIcon24Folder, to.m_strIcon24Folder}};
}

} // namespace tessival
