// Where the originals are kept: the record of the tool's own in the registry, per KELOⅡ version,
// and the backup it names. Whether the installation looks switched is switched_look's.
#pragma once

#include <windows.h>

#include <string>

#include "files/icon_sets.h"
#include "files/work_context.h"

namespace tessival {

// Below HKEY_LOCAL_MACHINE, in the 32-bit view like the installation's own keys: one key per
// version, "SOFTWARE\Tessival\<version>".
inline constexpr char kRecordKey[] = "SOFTWARE\\Tessival";
// REG_DWORD: 1 from before a switch overwrites the first installed bitmap until a complete restore.
inline constexpr char kSwitchedValue[] = "Switched";
// REG_SZ: the KELO2 folder (no trailing separator) whose v<version>_ICON16 and _ICON24 hold the
// complete backup of the originals.
inline constexpr char kBackupFolderValue[] = "BackupFolder";

inline std::string RecordKeyOf(const std::string& version) {
    return std::string(kRecordKey) + "\\" + version;
}

// The record of one version. Load and Save return the registry's error; the caller decides what
// to tell the user.
struct CSwitchRecord {
    bool m_bSwitched = false;
    std::string m_strBackupFolder; // empty when the record names none

    // Reads what the record holds; a value that is missing or of another type stays as it was.
    // ERROR_FILE_NOT_FOUND when there is no record of version.
    LONG Load(const std::string& version);
    // Writes both values, the folder first, and flushes them to the disk before it returns: a
    // power cut after it cannot leave the bitmaps switched with no record saying so.
    LONG Save(const std::string& version) const;
};

// The record of work's version as a switch or restore leaves it: switched or not, with this
// program folder's KELO2 as the one that holds the backup. ERROR_SUCCESS with nothing written
// when no installation was found, since there is nothing whose state could be recorded.
LONG SaveSwitchRecord(const CWorkContext& work, bool switched);
// The record of work's version says the installation is switched.
bool RecordSaysSwitched(const CWorkContext& work);
// The complete backup of this version in the folder the record names, when this folder has none
// and the record names another folder that holds one.
bool FindRecordedBackup(const CWorkContext& work, CIconSet& found);
// This folder's backup, or one that FindRecordedBackup finds.
bool UsableBackupExists(const CWorkContext& work);
// The version of a complete backup of another KELOⅡ version in this folder's KELO2, when there is
// one: an installation updated in place while it was switched keeps its originals there. Empty
// when there is none.
std::string OtherVersionBackup(const CWorkContext& work);

} // namespace tessival
