// The backup of the installed bitmaps: taken once, staged and renamed into place, completed with
// bitmaps added since, and adopted from another folder by a moved tool.
#pragma once

#include <string>

#include "files/icon_set.h"
#include "files/work_context.h"

namespace tessival {

// A backup folder is filled here first and renamed into place once every file is in, so the
// folders that BackupExists looks at never hold a partial backup, whatever stops the copy.
inline std::string StagedFolder(const std::string& backupFolder) {
    return backupFolder + ".partial";
}

// Takes the backup for each size whose backup folder is not there yet, staged and renamed into
// place, with the progress range over the files it copies; false when a copy failed, and then no
// backup folder is left behind by it.
bool TakeBackup(CWorkContext& work);
// Copies into the backup the installed bitmaps it lacks, before a switch overwrites them.
bool CompleteBackup(CWorkContext& work);
// True when neither backup folder, nor its staged folder, nor a folder on their paths below the
// program folder (KELO2) is a link: the tool runs elevated from a folder its user can write to.
// Every backup step refuses to write anything otherwise.
bool IsBackupLinkFree(const CWorkContext& work);
// Takes a complete backup found elsewhere (FindRecordedBackup) as this folder's own, the same way
// as TakeBackup; the found one is only read.
bool AdoptBackup(CWorkContext& work, const CIconSet& found);

} // namespace tessival
