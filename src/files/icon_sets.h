// Icon sets: the old-look, installed and backup bitmap folders, and the installation lookup.
#pragma once

#include <array>
#include <string>

#include "win/path.h"

namespace tessival {

enum class IconSetKind : int {
    kOldLook = 1,   // program folder\KELO\ICON16
    kInstalled = 2, // Drawing folder\ICON16
    kBackup = 3,    // program folder\KELO2\v<version>_ICON16
};

// Registry key of the installation, below HKEY_LOCAL_MACHINE.
inline constexpr char kInstallKey[] = "SOFTWARE\\Morvane\\ORTHAVEN KELO2";
inline constexpr char kCurVerValue[] = "CurVer";
inline constexpr char kOldLookFolder[] = "KELO";
inline constexpr char kBackupFolder[] = "KELO2";
inline constexpr char kIcon16[] = "ICON16";
inline constexpr char kIcon24[] = "ICON24";

class CIconSet {
public:
    // Reads the installation values at once; the folders stay empty until Locate.
    CIconSet();
    virtual ~CIconSet() = default;

    bool ReadInstallation();
    // Reads one value of a key below HKEY_LOCAL_MACHINE; a null valueName reads the default value.
    bool ReadInstallValue(const char* subKey, const char* valueName, std::string& out) const;
    // Fills both folders for an IconSetKind; any other kind empties them, and so does kind 2 with
    // no Drawing folder. Kind 3 creates the KELO2 folder in programFolder when it is missing,
    // unless createBackupRoot is false (the backup creates it when it is taken).
    void Locate(IconSetKind kind, const std::string& programFolder, bool createBackupRoot = true);
    // Both folders from the start of their names: base + ICON16 and base + ICON24.
    void SetFolders(const std::string& base);

    std::string m_strVersion;
    std::string m_strDrawingFolder;
    std::string m_strIcon16Folder;
    std::string m_strIcon24Folder;
};

// The program folder's KELO2, which holds the backups (no trailing separator).
inline std::string Kelo2FolderOf(const std::string& programFolder) {
    return AddTrailingSeparator(programFolder) + kBackupFolder;
}

// The start of the backup folders' names of version below a KELO2 folder:
// KELO2\v<version>_, to which ICON16 and ICON24 are added.
std::string BackupFolderPrefix(const std::string& kelo2Folder, const std::string& version);

// The bitmap of an icon ID in a folder given with its trailing separator: folder + id + ".bmp".
inline std::string BitmapPath(const std::string& folder, const std::string& id) {
    return folder + id + ".bmp";
}

// True when either installed size folder is there: with no registry values, or values that name
// nothing, both are missing.
bool InstallationFound(const CIconSet& installed);

// True when both folders of the backup set exist, and neither holds a damaged list (one from an
// earlier version holds none, and is accepted as such).
bool BackupExists(const CIconSet& backupSet);

// One size's folders of a copy between two sets: from one set's folder into the other's.
struct CFolderPair {
    std::string m_strFrom;
    std::string m_strTo;
};
// Both sizes' pairs, 16 pixels first; every walk over the two sizes goes through this.
using CSizeFolders = std::array<CFolderPair, 2>;
CSizeFolders SizeFolders(const CIconSet& from, const CIconSet& to);

} // namespace tessival
