// The backup of the installed bitmaps: where a size's backup is staged before it counts.
#pragma once

#include <string>

namespace tessival {

// A backup folder is filled here first and renamed into place once every file is in, so the
// folders that BackupExists looks at never hold a partial backup, whatever stops the copy.
inline std::string StagedFolder(const std::string& backupFolder) {
    return backupFolder + ".partial";
}

// Removes a folder of plain files, read-only ones too (copies keep the source's attributes).
void RemoveFileFolder(const std::string& folder);

} // namespace tessival
