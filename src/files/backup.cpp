// Taking, completing, checking and restoring the backup of the installed bitmaps.
#include "files/backup.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "files/backup_list.h"
#include "files/bitmap_check.h"
#include "files/overwrite_rule.h"
#include "files/installed_kinds.h"
#include "win/ansi_text.h"
#include "win/checksum.h"
#include "win/code_page.h"
#include "win/durable_file.h"
#include "win/file_find.h"
#include "win/file_system.h"
#include "win/link_check.h"
#include "win/path.h"

namespace tessival {

namespace {

// An empty staged folder for backupFolder, after whatever an interrupted run left there. The
// KELO2 folder it stands in is made with it when it is not there yet.
void StartStaging(CWorkContext& work, const std::string& backupFolder) {
    const std::string staged = StagedFolder(backupFolder);
    if (PathExists(staged)) RemoveFileFolder(staged);
    if (CreateDirectoryA(staged.c_str(), nullptr)) return;
    if (GetLastError() == ERROR_PATH_NOT_FOUND) {
        const std::string root = Kelo2FolderOf(work.m_strProgramFolder);
        if (!CreateDirectoryA(root.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            work.NoteFailure({GetLastError(), root});
            return;
        }
        if (CreateDirectoryA(staged.c_str(), nullptr)) return;
    }
    // The copies into it fail and name their files; the folder's own error says why.
    work.NoteFailure({GetLastError(), staged});
}

// The plain files of a folder but its list.
std::vector<std::string> FolderFiles(const std::string& folder) {
    std::vector<std::string> names;
    CFileEnumerator files(folder);
    for (std::string name; files.Next(name);)
        if (!IsBackupListFile(name)) names.push_back(std::move(name));
    return names;
}

// A file that is missing, or blank: a blank backup file is damaged only where the installed
// file it stands for is not. One that cannot be read is taken as not blank.
bool IsBlankOrMissing(const std::string& path) {
    const CUniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    char chunk[16 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return false;
        if (!got) return true;
        if (!IsBlank(std::string_view(chunk, got))) return false;
    }
}

// The whole file, shared with every reader and writer; false when it cannot be read.
bool ReadWholeShared(const std::string& path, std::string& bytes) {
    const CUniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    bytes.clear();
    char chunk[16 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return false;
        if (!got) return true;
        bytes.append(chunk, got);
    }
}

// The files a copy out of a backup folder (or an installed folder) makes, and what each must be.
struct CSourceFiles {
    ListState state = ListState::kNone;
    CBackupList list;
    std::vector<std::string> names;

    // A size folder's files: the listed ones (lost ones too) when it has a list, else its files.
    bool Read(CWorkContext& work, const std::string& folder, bool listed) {
        if (listed) {
            CCopyFailure failure;
            state = list.Read(folder, &work.m_holds, &failure);
            if (state == ListState::kUnreadable) {
                work.NoteFailure(failure);
                return false;
            }
        }
        names.clear();
        if (state == ListState::kGood) {
            for (const CListedFile& file : list) names.push_back(file.m_strName);
        } else if (state == ListState::kNone) {
            names = FolderFiles(folder);
        }
        return true;
    }
    const CListedFile* Entry(std::size_t i) const { return state == ListState::kGood ? list.Find(names[i]) : nullptr; }
    // Whether bytes may be trusted as file i, whose installed counterpart is installed.
    bool Trusted(std::size_t i, std::string_view bytes, const std::string& installed) const {
        if (const CListedFile* entry = Entry(i)) return MatchesList(*entry, bytes);
        return !IsBlank(bytes) || IsBlankOrMissing(installed);
    }
};

// Copies each size's source folder into its backup folder, for each size whose backup folder is
// not there yet, through the staged folder; false when a copy failed, and then no backup folder is
// left behind by it. The sources are only read. checked: the sources are a backup, whose files
// are checked as a restore checks them.
bool StageIntoBackup(CWorkContext& work, const CSizeFolders& sizes, bool checked) {
    // A size whose backup folder is already in place keeps it untouched: it is complete (only
    // complete folders are renamed into place), and the installed bitmaps may be switched since.
    struct CPending {
        CFolderPair size;
        std::string installed;
        CSourceFiles source;
    };
    const CSizeFolders installed = SizeFolders(work.m_installedSet, work.m_installedSet);
    std::vector<CPending> pending;
    bool ok = true;
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        if (PathExists(sizes[s].m_strTo)) continue;
        CPending p{sizes[s], AddTrailingSeparator(installed[s].m_strFrom), {}};
        ok = p.source.Read(work, sizes[s].m_strFrom, checked) && ok;
        pending.push_back(std::move(p));
    }
    std::uint32_t total = 0;
    for (const CPending& p : pending) total += static_cast<std::uint32_t>(p.source.names.size());
    StartProgress(work.m_progress, total);

    for (const CPending& p : pending) StartStaging(work, p.size.m_strTo);
    // A size that fails ends the backup: nothing of it will count, so the other is not copied.
    for (CPending& p : pending) {
        if (!ok) break;
        const std::string from = AddTrailingSeparator(p.size.m_strFrom);
        const std::string staged = AddTrailingSeparator(StagedFolder(p.size.m_strTo));
        const CSourceFiles& source = p.source;
        std::vector<CListedFile> entries(source.names.size());
        CIndexedLines failures;
        // New names in one folder are made one at a time, but each copy's flush waits for the
        // disk: two threads let one create while the other's flush waits, and let the file system
        // group the flushes.
        work.m_copyThreads.ForEach(source.names.size(), kCopyThreads, [&](std::size_t i) {
            const std::string& name = source.names[i];
            CListedFile& entry = entries[i];
            entry.m_strName = name;
            const CListedFile* listed = source.Entry(i);
            if (listed && listed->m_bLost) {
                entry.m_bLost = true;
                work.NoteDamaged(from + name, true);
                return;
            }
            CCopyOptions options;
            options.m_bFlush = true;
            options.m_check = [&](std::string_view bytes) {
                if (checked && !source.Trusted(i, bytes, p.installed + name)) return false;
                entry.m_nSize = bytes.size();
                entry.m_nSum = Fnv1a64(bytes);
                return true;
            };
            switch (work.CopyOneFile(from + name, staged + name, CopyTarget::kNew, options)) {
            case CopyEnd::kCopied:
                break;
            case CopyEnd::kRefused:
                entry.m_bLost = true;
                work.NoteDamaged(from + name, false);
                break;
            default:
                failures.Add(i, from + name + " -> " + staged + name);
                break;
            }
        });
        if (!failures.Empty()) ok = false;
        failures.MoveTo(work.m_runLines);
        if (!ok) break;
        CBackupList list;
        for (CListedFile& entry : entries) list.Add(std::move(entry));
        CCopyFailure failure;
        if (list.Write(staged, &work.m_holds, &failure) != ERROR_SUCCESS) {
            work.NoteFailure(failure);
            work.AddRunLine(failure.m_strPath);
            ok = false;
        }
    }
    // Every file and list is on the disk: only now does a folder take the backup's name.
    for (const CPending& p : pending) {
        if (!ok) break;
        const DWORD error = MoveDurably(StagedFolder(p.size.m_strTo), p.size.m_strTo, 0, &work.m_holds);
        if (error != ERROR_SUCCESS) {
            work.NoteFailure({error, p.size.m_strTo});
            ok = false;
        }
    }
    if (!ok) {
        for (const CPending& p : pending)
            if (PathExists(StagedFolder(p.size.m_strTo))) RemoveFileFolder(StagedFolder(p.size.m_strTo));
    }
    work.m_progress.SetPos(0);
    return ok;
}

} // namespace

bool IsBackupLinkFree(const CWorkContext& work) {
    for (const CFolderPair& size : SizeFolders(work.m_installedSet, work.m_backupSet)) {
        if (!IsLinkFreeBelow(work.m_strProgramFolder, size.m_strTo)) return false;
        if (!IsLinkFreeBelow(work.m_strProgramFolder, StagedFolder(size.m_strTo))) return false;
    }
    return true;
}

bool TakeBackup(CWorkContext& work) {
    return IsBackupLinkFree(work) && StageIntoBackup(work, SizeFolders(work.m_installedSet, work.m_backupSet), false);
}

// The found backup is another folder's only copy of the originals: it is read, never changed.
// The found folder's record of what the tool wrote comes with it: without it, the old look that
// the found folder's tool wrote would look like newer originals. It names another folder in the
// registry, so it counts as not complete until a restore from here.
bool AdoptBackup(CWorkContext& work, const CIconSet& found) {
    if (!IsBackupLinkFree(work) || !StageIntoBackup(work, SizeFolders(found, work.m_backupSet), true)) return false;
    std::string record;
    CCopyFailure failure;
    switch (ReadJournalFile(WrittenRecordPath(found), record, &work.m_holds, &failure)) {
    case ERROR_SUCCESS:
        break;
    case ERROR_FILE_NOT_FOUND:
        return true;
    default:
        work.NoteFailure(failure);
        return false;
    }
    if (WriteJournalFile(WrittenRecordPath(work.m_backupSet), record, &work.m_holds, &failure) == ERROR_SUCCESS)
        return true;
    work.NoteFailure(failure);
    return false;
}

namespace {

// Where a take-in keeps the backup file that a newer original replaces, never deleting it:
// "<backup folder>.replaced-<n>\<name>" for the first n that does not hold that name yet.
std::string AsidePath(const std::string& backupFolder, const std::string& name) {
    const std::string base = StripTrailingSeparator(backupFolder) + ".replaced-";
    for (int n = 1;; ++n) {
        const std::string folder = base + std::to_string(n);
        if (!PathExists(folder + "\\" + name)) return folder + "\\" + name;
    }
}

// Moves a committed take-in (its staged list is whole) into the backup: each staged file in
// place of the backup's, which is renamed aside first, then the staged list over the backup's.
// Every step is a durable rename, and each can be done again from where a cut left it: a staged
// file that is still there has not been moved in yet. installed: the installed folder, with its
// separator, for takenIn's names.
// before and after: the backup's list and the staged one; a file both list alike was a damaged
// backup file mended from its installed original.
bool RollTakeInForward(CWorkContext& work, const std::string& backupFolder, const std::string& installed,
                       const CBackupList& before, const CBackupList& after,
                       std::vector<CInstallationState::CTakenIn>& takenIn) {
    const std::string staged = AddTrailingSeparator(StagedFolder(backupFolder));
    const std::string to = AddTrailingSeparator(backupFolder);
    const auto failed = [&](DWORD error, const std::string& path) {
        work.NoteFailure({error, path});
        work.AddRunLine(path);
        return false;
    };
    for (const std::string& name : FolderFiles(staged)) {
        // What a cut left of the list's own write.
        if (FoldFileName(name) == FoldFileName(std::string(kBackupListFile) + ".new")) continue;
        std::string aside;
        if (PathExists(to + name)) {
            aside = AsidePath(backupFolder, name);
            const std::string asideFolder = aside.substr(0, aside.size() - name.size() - 1);
            if (!IsLinkFreeBelow(work.m_strProgramFolder, asideFolder)) return failed(ERROR_ACCESS_DENIED, asideFolder);
            if (!PathExists(asideFolder)) {
                if (!CreateDirectoryA(asideFolder.c_str(), nullptr)) return failed(GetLastError(), asideFolder);
                FlushFolder(Kelo2FolderOf(work.m_strProgramFolder));
            }
            const DWORD error = MoveDurably(to + name, aside, 0, &work.m_holds);
            if (error != ERROR_SUCCESS) return failed(error, to + name);
        }
        const DWORD error = MoveDurably(staged + name, to + name, MOVEFILE_REPLACE_EXISTING, &work.m_holds);
        if (error != ERROR_SUCCESS) return failed(error, to + name);
        const CListedFile* was = before.Find(name);
        const CListedFile* now = after.Find(name);
        const bool mended =
            was && now && !was->m_bLost && !now->m_bLost && was->m_nSize == now->m_nSize && was->m_nSum == now->m_nSum;
        takenIn.push_back({installed + name, aside, mended});
    }
    const DWORD error =
        MoveDurably(staged + kBackupListFile, to + kBackupListFile, MOVEFILE_REPLACE_EXISTING, &work.m_holds);
    if (error != ERROR_SUCCESS) return failed(error, to + kBackupListFile);
    RemoveFileFolder(StagedFolder(backupFolder));
    return true;
}

} // namespace

bool FinishTakeIn(CWorkContext& work, std::vector<CInstallationState::CTakenIn>& takenIn) {
    bool ok = true;
    for (const CFolderPair& size : SizeFolders(work.m_installedSet, work.m_backupSet)) {
        const std::string staged = StagedFolder(size.m_strTo);
        // Beside a backup folder that is not in place yet, it is a first backup's, cut off.
        if (!PathExists(size.m_strTo) || !PathExists(staged)) continue;
        if (!IsBackupLinkFree(work)) return false;
        CBackupList list, before;
        if (list.Read(staged, &work.m_holds) == ListState::kGood) {
            before.Read(size.m_strTo, &work.m_holds);
            ok = RollTakeInForward(work, size.m_strTo, AddTrailingSeparator(size.m_strFrom), before, list, takenIn) &&
                 ok;
        } else
            RemoveFileFolder(staged); // not committed: the installed files it copied are still there
    }
    return ok;
}

// Each newer original is copied into the staged folder and flushed; the backup's list with them
// is written there, durably: the take-in is committed. Only then are the backup's files renamed
// aside and the new ones renamed in (RollTakeInForward). A cut before the commit leaves the backup
// as it was; after it, the next run finishes the take-in (FinishTakeIn) before it looks at the
// backup. Either way the backup agrees with its list whenever a check can see it.
std::size_t CountNewerOriginals(const CInstallationState& state) {
    std::size_t count = 0;
    for (const auto& files : state.m_files)
        for (const CInstalledFile& file : files)
            count += file.m_kind == InstalledKind::kNewerOriginal || file.m_kind == InstalledKind::kAdded;
    return count;
}

bool TakeInNewerOriginals(CWorkContext& work, CInstallationState& state) {
    for (std::size_t s = 0; s < state.m_files.size(); ++s) {
        std::vector<CInstalledFile*> newer;
        std::vector<std::string> names;
        for (CInstalledFile& file : state.m_files[s]) {
            if (file.m_kind == InstalledKind::kNewerOriginal || file.m_kind == InstalledKind::kAdded) {
                newer.push_back(&file);
                names.push_back(file.m_strName);
            }
        }
        if (newer.empty()) continue;
        std::vector<std::string> taken, broken;
        if (!TakeIntoBackup(work, state, s, names, TakeIn::kNewer, true, &taken, &broken)) return false;
        const std::string installed = AddTrailingSeparator(s == 0 ? work.m_installedSet.m_strIcon16Folder
                                                                  : work.m_installedSet.m_strIcon24Folder);
        for (CInstalledFile* file : newer) {
            const auto named = [&](const std::vector<std::string>& in) {
                return std::find(in.begin(), in.end(), file->m_strName) != in.end();
            };
            if (named(taken)) {
                file->m_kind = InstalledKind::kOriginal;
            } else if (named(broken)) {
                file->m_kind = InstalledKind::kBroken;
                state.m_broken.push_back(installed + file->m_strName);
            }
        }
    }
    return true;
}

bool TakeIntoBackup(CWorkContext& work, CInstallationState& state, std::size_t s, const std::vector<std::string>& names,
                    TakeIn kind, bool tick, std::vector<std::string>* taken, std::vector<std::string>* broken) {
    const CSizeFolders sizes = SizeFolders(work.m_installedSet, work.m_backupSet);
    const ListState listState = state.m_listStates[s];
    // A list that is not whole is relied on by nothing; the backup's check says so.
    if (names.empty() || (listState != ListState::kGood && listState != ListState::kNone)) return true;
    // A mend proves its bytes against the list: an earlier version's backup has none.
    if (kind == TakeIn::kMend && listState != ListState::kGood) return true;
    if (!PathExists(sizes[s].m_strTo)) return true; // no backup to take them into: the run takes one first
    if (!IsBackupLinkFree(work)) return false;
    const std::string from = AddTrailingSeparator(sizes[s].m_strFrom);
    const std::string to = AddTrailingSeparator(sizes[s].m_strTo);
    const std::string staged = AddTrailingSeparator(StagedFolder(sizes[s].m_strTo));
    StartStaging(work, sizes[s].m_strTo);
    const CBackupList before = state.m_lists[s];
    CBackupList list = before;
    std::vector<std::string> staging;
    // New names in one folder are made one at a time; a few files in all, on this thread.
    for (const std::string& name : names) {
        CListedFile entry;
        entry.m_strName = name;
        const CListedFile* listed = before.Find(name);
        CCopyOptions options;
        options.m_bFlush = true;
        options.m_check = [&](std::string_view bytes) {
            // A mend copies only the original its list names; a newer original must be a whole
            // BMP: a file cut to 0 bytes by an update stopped half-way is no original.
            if (kind == TakeIn::kMend ? !listed || !MatchesList(*listed, bytes) : !IsWholeBitmap(bytes)) return false;
            entry.m_nSize = bytes.size();
            entry.m_nSum = Fnv1a64(bytes);
            return true;
        };
        // Not one of the run's copies into the installation: neither ticked nor counted.
        options.m_pHolds = &work.m_holds;
        CCopyFailure failure;
        const CopyEnd end = CopyFileTo(from + name, staged + name, CopyTarget::kNew, &failure, options);
        if (end == CopyEnd::kRefused) {
            if (broken && kind == TakeIn::kNewer) broken->push_back(name);
            continue;
        }
        if (end != CopyEnd::kCopied) {
            work.NoteFailure(failure);
            work.AddRunLine(from + name + " -> " + staged + name);
            RemoveFileFolder(StagedFolder(sizes[s].m_strTo));
            return false;
        }
        if (kind == TakeIn::kNewer && tick) work.m_progress.Tick();
        staging.push_back(name);
        list.Add(std::move(entry));
    }
    if (staging.empty()) {
        RemoveFileFolder(StagedFolder(sizes[s].m_strTo));
        return true;
    }
    if (listState == ListState::kGood) {
        CCopyFailure failure;
        if (list.Write(staged, &work.m_holds, &failure) != ERROR_SUCCESS) {
            work.NoteFailure(failure);
            work.AddRunLine(failure.m_strPath);
            RemoveFileFolder(StagedFolder(sizes[s].m_strTo));
            return false;
        }
        if (!RollTakeInForward(work, sizes[s].m_strTo, from, before, list, state.m_takenIn)) return false;
        state.m_lists[s] = std::move(list);
        if (taken) *taken = std::move(staging);
        return true;
    }
    // A backup from an earlier version has no list, and gets none: a list made now would vouch
    // for files it never saw whole. Only bitmaps it lacks are taken (the record cannot tell a
    // changed one from an old look), each renamed in durably.
    for (const std::string& name : staging) {
        const DWORD error = MoveDurably(staged + name, to + name, MOVEFILE_REPLACE_EXISTING, &work.m_holds);
        if (error != ERROR_SUCCESS) {
            work.NoteFailure({error, to + name});
            work.AddRunLine(from + name + " -> " + to + name);
            RemoveFileFolder(StagedFolder(sizes[s].m_strTo));
            return false;
        }
        state.m_takenIn.push_back({from + name, {}});
    }
    RemoveFileFolder(StagedFolder(sizes[s].m_strTo));
    if (taken) *taken = std::move(staging);
    return true;
}

bool RestoreBackup(CWorkContext& work, CInstallationState& state, COverwriteRule* rule) {
    const CSizeFolders sizes = SizeFolders(work.m_backupSet, work.m_installedSet);
    std::array<std::vector<CInstalledFile*>, 2> targets;
    std::uint32_t total = 0;
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        // A list that is not whole vouches for nothing in its folder: nothing of it is written.
        if (state.m_listStates[s] == ListState::kDamaged) {
            work.NoteDamaged(AddTrailingSeparator(sizes[s].m_strFrom) + kBackupListFile, false);
            continue;
        }
        const bool proved = rule && rule->Applies(s);
        const std::string to = AddTrailingSeparator(sizes[s].m_strTo);
        // A target the record names whose size and time say "original" is left only once its bytes
        // do: a restore cut by a power cut leaves the original's time over the old look's bytes.
        std::vector<CInstalledFile*> named;
        for (CInstalledFile& file : state.m_files[s]) {
            if (IsRestoreTarget(file.m_kind))
                targets[s].push_back(&file);
            else if (proved && file.m_kind == InstalledKind::kOriginal && state.m_record.Find(s, file.m_strName))
                named.push_back(&file);
        }
        std::vector<char> unproved(named.size(), 0);
        const CBackupList& list = state.m_lists[s];
        work.m_copyThreads.ForEach(named.size(), kCopyThreads, [&](std::size_t i) {
            const CListedFile* entry = list.Find(named[i]->m_strName);
            std::string bytes;
            unproved[i] = !entry || !ReadWholeShared(to + named[i]->m_strName, bytes) || !MatchesList(*entry, bytes);
        });
        for (std::size_t i = 0; i < named.size(); ++i)
            if (unproved[i]) targets[s].push_back(named[i]);
        total += static_cast<std::uint32_t>(targets[s].size());
    }
    StartProgress(work.m_progress, total);
    bool ok = true;
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        const bool listed = state.m_listStates[s] == ListState::kGood;
        const bool proved = rule && rule->Applies(s);
        // The rule's take-ins change the lists while the copies run: the copies keep their own.
        const CBackupList list = state.m_lists[s];
        const std::string from = AddTrailingSeparator(sizes[s].m_strFrom);
        const std::string to = AddTrailingSeparator(sizes[s].m_strTo);
        // Into a folder without files every copy creates its file. New names in one folder are
        // made one at a time, so those copies stay on one thread.
        const bool creating = !HoldsPlainFile(to);
        CIndexedLines failures;
        work.m_copyThreads.ForEach(targets[s].size(), creating ? 1 : kCopyThreads, [&](std::size_t i) {
            CInstalledFile& file = *targets[s][i];
            const std::string& name = file.m_strName;
            const CListedFile* entry = listed ? list.Find(name) : nullptr;
            // No good copy of its original: the backup lost it (or never had it).
            if (listed && (!entry || entry->m_bLost)) return work.NoteDamaged(from + name, true);
            CCopyOptions options;
            options.m_check = [&](std::string_view bytes) {
                if (entry) return MatchesList(*entry, bytes);
                return !IsBlank(bytes) || IsBlankOrMissing(to + name);
            };
            OverwriteVerdict verdict = OverwriteVerdict::kWrite;
            if (proved) {
                options.m_nTargetHead = kWholeTarget;
                options.m_checkTarget = [&](std::string_view, std::string_view target) {
                    verdict = rule->BeforeRestoreWrite(s, name, target);
                    return verdict == OverwriteVerdict::kWrite;
                };
            }
            switch (work.CopyOneFile(from + name, to + name, creating ? CopyTarget::kNew : CopyTarget::kExistingOrNew,
                                     options)) {
            case CopyEnd::kCopied:
                file.m_kind = InstalledKind::kOriginal;
                break;
            case CopyEnd::kRefused:
                if (verdict == OverwriteVerdict::kLeave) {
                    file.m_kind = InstalledKind::kOriginal;
                } else if (verdict == OverwriteVerdict::kFailed) {
                    failures.Add(i, from + name + " -> " + to + name);
                } else {
                    work.NoteDamaged(from + name, false);
                }
                break;
            case CopyEnd::kSourceMissing:
            case CopyEnd::kTargetMissing:
            case CopyEnd::kFailed:
                // A listed file that is gone is damage, not a failed copy.
                if (entry && !PathExists(from + name)) {
                    work.NoteDamaged(from + name, false);
                    break;
                }
                failures.Add(i, from + name + " -> " + to + name);
                break;
            }
        });
        if (!failures.Empty()) ok = false;
        failures.MoveTo(work.m_runLines);
    }
    work.m_progress.SetPos(0);
    return ok;
}

BackupHealth CheckBackup(CWorkContext& work, const CInstallationState& state, std::array<bool, 2>& damaged) {
    damaged = {false, false};
    for (std::size_t s = 0; s < state.m_damaged.size(); ++s) {
        for (const std::string& path : state.m_damaged[s]) {
            work.NoteDamaged(path, false);
            damaged[s] = true;
        }
    }
    return damaged[0] || damaged[1] ? BackupHealth::kDamaged : BackupHealth::kSound;
}

std::string KeepDamagedAside(CWorkContext& work, const std::string& folder) {
    const std::string base = StripTrailingSeparator(folder);
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = base + ".damaged-" + std::to_string(n);
        if (PathExists(aside)) continue;
        const DWORD error = MoveDurably(base, aside, 0, &work.m_holds);
        if (error == ERROR_SUCCESS) return aside;
        work.NoteFailure({error, base});
        return {};
    }
    work.NoteFailure({ERROR_ALREADY_EXISTS, base});
    return {};
}

} // namespace tessival
