// The backup of the installed bitmaps: taken once, staged, flushed and renamed into place with its
// list, brought up to date with the newer originals KELOⅡ installs, checked, restored file by file
// against its list, and adopted from another folder by a moved tool.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "files/icon_sets.h"
#include "files/work_context.h"
#include "files/installed_kinds.h"

namespace tessival {

class COverwriteRule;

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
// Takes into the backup, before anything is written over them, the installed bitmaps that
// ClassifyInstallation found to be newer originals or added since the backup, each a whole BMP
// (a 0-byte or broken one becomes kBroken, named in state.m_broken, and is never taken): journaled (staged,
// flushed, committed by the staged list, then renamed in), the backup files they replace renamed
// aside below KELO2 and never deleted. Each is noted in state.m_takenIn and becomes kOriginal.
// Ticks once per file (CountNewerOriginals gives the range). False when one could not be taken in
// (noted); nothing may then be written over it.
bool TakeInNewerOriginals(CWorkContext& work, CInstallationState& state);
std::size_t CountNewerOriginals(const CInstallationState& state);
// What a take-in brings into the backup: newer originals (each a whole BMP; a broken one is not
// taken), or the installed original over a damaged backup file (its bytes proved against the list).
enum class TakeIn { kNewer, kMend };
// Takes the installed bitmaps names of size s (0: ICON16) into the backup as TakeInNewerOriginals
// does, journaled, and state.m_lists[s] with them; ticks once a file when tick. taken gets the
// names taken in; broken the newer ones refused as no whole BMP. True also where nothing could be
// taken (no backup folder yet, a list that is not whole); false when a copy or a rename failed
// (noted). Safe to call while another handle of the installed file, one that shares reading, is
// open.
bool TakeIntoBackup(CWorkContext& work, CInstallationState& state, std::size_t s, const std::vector<std::string>& names,
                    TakeIn kind, bool tick, std::vector<std::string>* taken, std::vector<std::string>* broken);
// Before a run relies on the backup: a take-in that a kill or a power cut cut off after its commit
// is finished (what it took in goes into takenIn), and one cut off before it is undone.
bool FinishTakeIn(CWorkContext& work, std::vector<CInstallationState::CTakenIn>& takenIn);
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

// The restore: the backup's file over each installed bitmap that holds what the tool wrote (or
// may have), and over each original missing from the installation (IsRestoreTarget); each checked
// before it is written. An original, and a newer original taken in, stay as they are. Damaged
// files are not written, and are noted (CWorkContext::NoteDamaged); the rest are restored, and
// become kOriginal in state. False when a copy failed.
// With rule, where it applies, each target's bytes decide (COverwriteRule::BeforeRestoreWrite),
// and an original that the record names is read before it is left as it is.
bool RestoreBackup(CWorkContext& work, CInstallationState& state, COverwriteRule* rule = nullptr);

// What a switch finds of this folder's backup before it relies on it.
enum class BackupHealth { kSound, kDamaged, kUnreadable };
// The cheap check, from what ClassifyInstallation read and walked: each size folder's list read
// whole, and every listed file there, of its listed size and not lost (checksums cost a read of
// every file and are checked where the files are read, by the restore). Damaged files are noted;
// damaged[i] says which size folders (0: ICON16) hold damage. A backup from an earlier version
// has no list, and is sound here. (A list that could not be read stopped the classification.)
BackupHealth CheckBackup(CWorkContext& work, const CInstallationState& state, std::array<bool, 2>& damaged);
// Renames a damaged backup folder aside, as "<folder>.damaged-<n>", never deleting it; the new
// name, or empty when it could not be renamed (the failure is noted).
std::string KeepDamagedAside(CWorkContext& work, const std::string& folder);

} // namespace tessival
