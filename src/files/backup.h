// The backup of the installed bitmaps: taken once, staged, flushed and renamed into place with its
// list, completed with bitmaps added since, checked, restored file by file against its list, and
// adopted from another folder by a moved tool.
#pragma once

#include <array>
#include <string>

#include "files/icon_set.h"
#include "files/work_context.h"

namespace tessival {

// A backup folder is filled here first and renamed into place once every file is in, and on the
// disk, so the folders that BackupExists looks at never hold a partial backup, whatever stops the
// copy: a kill, a full disk, or a power cut.
inline std::string StagedFolder(const std::string& backupFolder) {
    return backupFolder + ".partial";
}

// Takes the backup for each size whose backup folder is not there yet, staged and renamed into
// place, with the progress range over the files it copies; false when a copy failed, and then no
// backup folder is left behind by it. Every file and the folder's list are flushed before the
// rename, and the rename is durable before this returns.
bool TakeBackup(CWorkContext& work);
// Copies into the backup the installed bitmaps it lacks, before a switch overwrites them; each is
// flushed, renamed into place durably, and added to the folder's list, which is written durably.
bool CompleteBackup(CWorkContext& work);
// True when neither backup folder, nor its staged folder, nor a folder on their paths below the
// program folder (KELO2) is a link: the tool runs elevated from a folder its user can write to.
// Every backup step refuses to write anything otherwise.
bool IsBackupLinkFree(const CWorkContext& work);
// Takes a complete backup found elsewhere (FindRecordedBackup) as this folder's own, the same way
// as TakeBackup; the found one is only read. Each file is checked against the found folder's list
// (or, with no list, for a blank file over an installed one that is not): a damaged one is not
// copied, and is listed as lost in the new folder's list, so that it is never trusted nor taken
// again from the installation.
bool AdoptBackup(CWorkContext& work, const CIconSet& found);

// The restore: every file of the backup over the installation, each checked before it is
// written. Damaged files are not written, and are noted (CWorkContext::NoteDamaged); the rest
// are restored. False when a copy failed or a list could not be read.
bool RestoreBackup(CWorkContext& work);

// What a switch finds of this folder's backup before it relies on it.
enum class BackupHealth { kSound, kDamaged, kUnreadable };
// The cheap check: each size folder's list read whole, and every listed file there, of its
// listed size and not lost (from the folder's entries; checksums cost a read of every file and
// are checked where the files are read, by the restore). Damaged files are noted; damaged[i] says
// which size folders (0: ICON16) hold damage. A backup from an earlier version has no list, and is
// sound here. kUnreadable when a list could not be read (the failure is noted).
BackupHealth CheckBackup(CWorkContext& work, std::array<bool, 2>& damaged);
// Renames a damaged backup folder aside, as "<folder>.damaged-<n>", never deleting it; the new
// name, or empty when it could not be renamed (the failure is noted).
std::string KeepDamagedAside(CWorkContext& work, const std::string& folder);

} // namespace tessival
