// Where the originals are kept: the record of the tool's own in the registry, per KELOⅡ version.
#pragma once

#include <string>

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

} // namespace tessival
