// Reading and writing the record of what the tool wrote, and classifying the installed bitmaps.
#include "files/written_record.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "files/switch_state.h"
#include "win/ansi_text.h"
#include "win/checksum.h"
#include "win/code_page.h"
#include "win/durable_file.h"
#include "win/file_find.h"
#include "win/handles.h"
#include "win/path.h"
#include "win/volume_times.h"

namespace tessival {

namespace {

constexpr char kHeader[] = "TessivalWritten 1";

// The line's fields between tabs; the last one takes the rest of the line (a name may hold anything).
std::vector<std::string_view> Fields(std::string_view line, std::size_t count) {
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < count) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) break;
        fields.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    fields.push_back(line);
    return fields;
}

// A folder's plain files but the backup's list: folded name -> name, size and last-write time.
struct CWalked {
    std::string m_strName;
    std::uint64_t m_nSize = 0;
    std::uint64_t m_nTime = 0;
};
std::vector<CWalked> Walk(const std::string& folder) {
    std::vector<CWalked> files;
    CFileEnumerator walk(folder);
    for (std::string name; walk.Next(name);) {
        if (IsBackupListFile(name)) continue;
        files.push_back({name, walk.Size(), walk.LastWrite()});
    }
    return files;
}

// The bytes' size and checksum; false when the file cannot be read.
bool SumOf(const std::string& path, std::uint64_t& size, std::uint64_t& sum) {
    const CUniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    size = 0;
    sum = kFnvOffset;
    char chunk[16 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return false;
        if (!got) return true;
        size += got;
        sum = Fnv1a64(std::string_view(chunk, got), sum);
    }
}

// True when both files can be read and hold the same bytes (by size and checksum).
bool SameContent(const std::string& a, const std::string& b) {
    std::uint64_t sizeA = 0, sumA = 0, sizeB = 0, sumB = 0;
    return SumOf(a, sizeA, sumA) && SumOf(b, sizeB, sumB) && sizeA == sizeB && sumA == sumB;
}

// The registry's word on this folder: whether it names another KELO2 as the backup in use (a
// copy of the tool elsewhere has run since), and whether it says no switch is outstanding.
struct CRegistryWord {
    bool m_bNamesOtherFolder = false;
    bool m_bNotSwitched = false;
};
CRegistryWord RegistryWord(const CWorkContext& work) {
    CRegistryWord word;
    CSwitchRecord record;
    if (record.Load(work.m_backupSet.m_strVersion) != ERROR_SUCCESS) return word;
    word.m_bNamesOtherFolder =
        !record.m_strBackupFolder.empty() && FoldFileName(StripTrailingSeparator(record.m_strBackupFolder)) !=
                                                 FoldFileName(Kelo2FolderOf(work.m_strProgramFolder));
    word.m_bNotSwitched = !record.m_bSwitched;
    return word;
}

bool SaveRecord(CWorkContext& work, const CWrittenRecord& record) {
    CCopyFailure failure;
    if (record.Write(WrittenRecordPath(work.m_backupSet), &work.m_holds, &failure) == ERROR_SUCCESS) return true;
    work.NoteFailure(failure);
    work.AddRunLine(failure.m_strPath);
    return false;
}

std::string TargetName(const CIconMapRecord& row) {
    return BitmapPath("", row.m_strNewId);
}

} // namespace

std::string WrittenRecordPath(const CIconSet& backupSet) {
    const std::string& folder = backupSet.m_strIcon16Folder;
    const std::size_t suffix = sizeof kIcon16 - 1;
    if (folder.size() < suffix) return {};
    return folder.substr(0, folder.size() - suffix) + kWrittenRecordFile;
}

void CWrittenRecord::Add(std::size_t size, const std::string& name, const CWrittenFile& file) {
    CTarget& target = m_targets[{size, FoldFileName(name)}];
    target.m_nSize = size;
    target.m_strName = name;
    for (const CWrittenFile& had : target.m_files)
        if (had == file) return;
    target.m_files.push_back(file);
}

const std::vector<CWrittenFile>* CWrittenRecord::Find(std::size_t size, const std::string& name) const {
    const auto it = m_targets.find({size, FoldFileName(name)});
    return it == m_targets.end() ? nullptr : &it->second.m_files;
}

void CWrittenRecord::Remove(std::size_t size, const std::string& name, const CWrittenFile& file) {
    const auto it = m_targets.find({size, FoldFileName(name)});
    if (it == m_targets.end()) return;
    std::erase(it->second.m_files, file);
    if (it->second.m_files.empty()) m_targets.erase(it);
}

void CWrittenRecord::DropUnknown(std::size_t size, const std::string& name) {
    const auto it = m_targets.find({size, FoldFileName(name)});
    if (it == m_targets.end()) return;
    std::erase_if(it->second.m_files, [](const CWrittenFile& file) { return !file.m_bKnown; });
    if (it->second.m_files.empty()) m_targets.erase(it);
}

ListState CWrittenRecord::Read(const std::string& path, CHoldBudget* holds, CCopyFailure* failure) {
    m_targets.clear();
    m_bInProgress = false;
    m_bComplete = true;
    std::string text;
    if (const ListState read = ReadJournalText(path, text, holds, failure); read != ListState::kGood) return read;
    const auto damaged = [&] {
        m_targets.clear();
        return ListState::kDamaged;
    };
    std::size_t lineNo = 0, files = 0;
    bool ended = false;
    for (std::size_t start = 0; start < text.size(); ++lineNo) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos || ended) return damaged();
        const std::string_view line(text.data() + start, end - start);
        start = end + 2;
        if (lineNo == 0) {
            if (line != kHeader) return damaged();
            continue;
        }
        if (lineNo == 1) {
            if (line != "state\tin-progress" && line != "state\tdone") return damaged();
            m_bInProgress = line == "state\tin-progress";
            continue;
        }
        if (lineNo == 2) {
            if (line != "complete\tyes" && line != "complete\tno") return damaged();
            m_bComplete = line == "complete\tyes";
            continue;
        }
        if (line.substr(0, 4) == "end\t") {
            std::uint64_t count = 0;
            if (!ParseJournalNumber(line.substr(4), 10, count) || count != files) return damaged();
            ended = true;
            continue;
        }
        const std::vector<std::string_view> f = Fields(line, 5);
        if (f.size() != 5 || (f[0] != "16" && f[0] != "24") || f[4].empty()) return damaged();
        CWrittenFile file;
        if (!ParseJournalNumber(f[1], 10, file.m_nSize) || f[2].size() != 16 ||
            !ParseJournalNumber(f[2], 16, file.m_nTime))
            return damaged();
        if (f[3] != "-") {
            if (f[3].size() != 16 || !ParseJournalNumber(f[3], 16, file.m_nSum)) return damaged();
            file.m_bKnown = true;
        }
        Add(f[0] == "16" ? 0 : 1, std::string(f[4]), file);
        ++files;
    }
    if (!ended) return damaged();
    return ListState::kGood;
}

DWORD CWrittenRecord::Write(const std::string& path, CHoldBudget* holds, CCopyFailure* failure) const {
    std::string text = std::string(kHeader) + "\r\n";
    text += m_bInProgress ? "state\tin-progress\r\n" : "state\tdone\r\n";
    text += m_bComplete ? "complete\tyes\r\n" : "complete\tno\r\n";
    std::size_t files = 0;
    for (const auto& [key, target] : m_targets) {
        for (const CWrittenFile& file : target.m_files) {
            char numbers[96];
            std::snprintf(numbers, sizeof numbers, "%s\t%llu\t%016llx\t", target.m_nSize == 0 ? "16" : "24",
                          static_cast<unsigned long long>(file.m_nSize), static_cast<unsigned long long>(file.m_nTime));
            text += numbers;
            if (file.m_bKnown) {
                std::snprintf(numbers, sizeof numbers, "%016llx", static_cast<unsigned long long>(file.m_nSum));
                text += numbers;
            } else {
                text += "-";
            }
            text += "\t" + target.m_strName + "\r\n";
            ++files;
        }
    }
    text += "end\t" + std::to_string(files) + "\r\n";
    return WriteJournalFile(path, text, holds, failure);
}

bool ClassifyInstallation(CWorkContext& work, CInstallationState& state) {
    CCopyFailure failure;
    const ListState recordState = state.m_record.Read(WrittenRecordPath(work.m_backupSet), &work.m_holds, &failure);
    if (recordState == ListState::kUnreadable) {
        work.NoteFailure(failure);
        return false;
    }
    const CRegistryWord word = RegistryWord(work);
    if (recordState == ListState::kGood) {
        // Another copy of the tool has used its own backup since this record was written: what it
        // wrote is not in here, until a complete restore from this folder.
        if (word.m_bNamesOtherFolder) state.m_record.m_bComplete = false;
        state.m_bTrusted = state.m_record.m_bComplete;
    } else {
        // A damaged record vouches for nothing, and no record may be an earlier version's switch.
        state.m_record = CWrittenRecord();
        state.m_record.m_bComplete =
            recordState == ListState::kNone && word.m_bNotSwitched && !word.m_bNamesOtherFolder;
        state.m_bTrusted = state.m_record.m_bComplete;
    }
    const CSizeFolders sizes = SizeFolders(work.m_installedSet, work.m_backupSet);
    bool ok = true;
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        std::vector<CInstalledFile>& out = state.m_files[s];
        out.clear();
        state.m_listStates[s] = state.m_lists[s].Read(sizes[s].m_strTo, &work.m_holds, &failure);
        if (state.m_listStates[s] == ListState::kUnreadable) {
            work.NoteFailure(failure);
            ok = false;
            continue;
        }
        const bool listed = state.m_listStates[s] == ListState::kGood;
        // The checksums of a size whose list is not whole (or absent) say nothing: by size and time only.
        const bool trusted = state.m_bTrusted && listed;
        std::unordered_map<std::string, CWalked> backup;
        for (CWalked& file : Walk(sizes[s].m_strTo)) backup.emplace(FoldFileName(file.m_strName), std::move(file));
        const std::string backupFolder = AddTrailingSeparator(sizes[s].m_strTo);
        if (state.m_listStates[s] == ListState::kDamaged) state.m_damaged[s].push_back(backupFolder + kBackupListFile);
        if (listed) {
            for (const auto& [key, entry] : state.m_lists[s]) {
                const auto there = backup.find(key);
                if (entry.m_bLost || there == backup.end() || there->second.m_nSize != entry.m_nSize)
                    state.m_damaged[s].push_back(backupFolder + entry.m_strName);
            }
        }
        const std::string installedFolder = AddTrailingSeparator(sizes[s].m_strFrom);
        // Times copied between the two volumes keep what the coarser one keeps (a backup on a USB
        // stick); on a network drive they say nothing, and only the size spares a read.
        const CTimeResolution times = Coarser(TimeResolutionOf(sizes[s].m_strFrom), TimeResolutionOf(sizes[s].m_strTo));
        std::unordered_set<std::string> installed;
        for (const CWalked& file : Walk(sizes[s].m_strFrom)) {
            const std::string key = FoldFileName(file.m_strName);
            installed.insert(key);
            const auto inBackup = backup.find(key);
            const CListedFile* entry = listed ? state.m_lists[s].Find(file.m_strName) : nullptr;
            const bool original = entry ? !entry->m_bLost : inBackup != backup.end();
            const std::vector<CWrittenFile>* written = state.m_record.Find(s, file.m_strName);
            CInstalledFile result{file.m_strName, InstalledKind::kOriginal};
            const bool sameSizeAsBackup =
                original && inBackup != backup.end() && inBackup->second.m_nSize == file.m_nSize;
            const bool sameAsBackup = sameSizeAsBackup && SameLastWrite(inBackup->second.m_nTime, file.m_nTime, times);
            const std::string backupName = sameSizeAsBackup ? inBackup->second.m_strName : std::string();
            bool sameAsWritten = false, halfWritten = false;
            if (written) {
                for (const CWrittenFile& w : *written) {
                    if (!w.m_bKnown) halfWritten = true;
                    if (w.m_bKnown && w.m_nSize == file.m_nSize && SameLastWrite(w.m_nTime, file.m_nTime, times))
                        sameAsWritten = true;
                }
            }
            if (inBackup != backup.end()) backup.erase(inBackup);
            // A copy cut off in place leaves the target's old time on new bytes: size and time
            // say nothing about a target whose copy did not end well.
            if (halfWritten) {
                result.m_kind = InstalledKind::kHalfWritten;
            } else if (sameAsBackup && !sameAsWritten) {
                result.m_kind = InstalledKind::kOriginal;
            } else if (sameAsWritten && !sameAsBackup) {
                result.m_kind = InstalledKind::kToolsOwn;
            } else if (!original && !(entry && entry->m_bLost) && !sameAsWritten) {
                // Not in the backup: never written by the tool (it creates no installed bitmap).
                result.m_kind = InstalledKind::kAdded;
            } else if (!trusted) {
                // Where times say nothing, a file of the backup's size is read with its backup copy,
                // or a backup with no list (an earlier version's) would make every original a target.
                const bool sameBytes = !sameAsBackup && !times.m_bComparable && sameSizeAsBackup &&
                                       SameContent(installedFolder + file.m_strName, backupFolder + backupName);
                result.m_kind = sameAsBackup || sameBytes ? InstalledKind::kOriginal : InstalledKind::kUnknownChanged;
            } else {
                // Size or time disagree (or agree with both): the bytes tell.
                std::uint64_t size = 0, sum = 0;
                result.m_kind = InstalledKind::kNewerOriginal;
                if (!SumOf(installedFolder + file.m_strName, size, sum)) {
                    // Unreadable now (held): left as it is, and not taken for anyone's.
                    result.m_kind = InstalledKind::kUnknownChanged;
                } else if (entry && !entry->m_bLost && entry->m_nSize == size && entry->m_nSum == sum) {
                    result.m_kind = InstalledKind::kOriginal;
                } else if (written) {
                    for (const CWrittenFile& w : *written)
                        if (w.m_bKnown && w.m_nSize == size && w.m_nSum == sum)
                            result.m_kind = InstalledKind::kToolsOwn;
                }
            }
            out.push_back(std::move(result));
        }
        // What the backup holds that is not installed: its list's files (lost or damaged ones too,
        // which the restore notes), or with no list the rest of its folder.
        if (listed) {
            for (const auto& [key, listedFile] : state.m_lists[s])
                if (!installed.count(key)) out.push_back({listedFile.m_strName, InstalledKind::kMissing});
        } else {
            for (auto& [key, file] : backup) out.push_back({file.m_strName, InstalledKind::kMissing});
        }
    }
    return ok;
}

bool RecordNewBackup(CWorkContext& work) {
    CWrittenRecord record;
    CCopyFailure failure;
    // A damaged one has nothing to keep; one that cannot be read now is not overwritten.
    if (record.Read(WrittenRecordPath(work.m_backupSet), &work.m_holds, &failure) == ListState::kUnreadable) {
        work.NoteFailure(failure);
        return false;
    }
    record.m_bInProgress = false;
    record.m_bComplete = true;
    return SaveRecord(work, record);
}

bool RecordSwitchStarting(CWorkContext& work, CInstallationState& state) {
    const CSizeFolders sizes = SizeFolders(work.m_oldLookSet, work.m_installedSet);
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        std::unordered_map<std::string, CWalked> sources;
        for (CWalked& file : Walk(sizes[s].m_strFrom)) sources.emplace(FoldFileName(file.m_strName), std::move(file));
        std::unordered_set<std::string> installed;
        for (const CInstalledFile& file : state.m_files[s])
            if (file.m_kind != InstalledKind::kMissing) installed.insert(FoldFileName(file.m_strName));
        std::vector<CWrittenFile>& pending = state.m_pending[s];
        pending.assign(work.m_records.size(), CWrittenFile());
        for (std::size_t i = 0; i < work.m_records.size(); ++i) {
            const CIconMapRecord& row = *work.m_records[i];
            const auto source = sources.find(FoldFileName(BitmapPath("", row.m_strOldId)));
            if (source == sources.end() || !installed.count(FoldFileName(TargetName(row)))) continue;
            pending[i] = {source->second.m_nSize, source->second.m_nTime, 0, false};
            state.m_record.Add(s, TargetName(row), pending[i]);
        }
    }
    state.m_record.m_bInProgress = true;
    return SaveRecord(work, state.m_record);
}

bool RecordSwitchDone(CWorkContext& work, CInstallationState& state,
                      const std::array<std::vector<CRowWrite>, 2>& writes) {
    for (std::size_t s = 0; s < writes.size(); ++s) {
        const std::vector<CWrittenFile>& pending = state.m_pending[s];
        const std::size_t rows = std::min(writes[s].size(), pending.size());
        // What ended well first: a later row that failed on the same target leaves it unknown.
        for (std::size_t i = 0; i < rows; ++i) {
            const CRowWrite& write = writes[s][i];
            const std::string name = TargetName(*work.m_records[i]);
            if (write.m_bCopied) {
                state.m_record.DropUnknown(s, name);
                state.m_record.Add(s, name, {write.m_nSize, pending[i].m_nTime, write.m_nSum, true});
            } else if (!write.m_bTried) {
                state.m_record.Remove(s, name, pending[i]);
            }
        }
        for (std::size_t i = 0; i < rows; ++i)
            if (writes[s][i].m_bTried && !writes[s][i].m_bCopied)
                state.m_record.Add(s, TargetName(*work.m_records[i]), pending[i]);
    }
    state.m_record.m_bInProgress = false;
    return SaveRecord(work, state.m_record);
}

bool IsRestoreTarget(InstalledKind kind) {
    return kind == InstalledKind::kToolsOwn || kind == InstalledKind::kHalfWritten ||
           kind == InstalledKind::kUnknownChanged || kind == InstalledKind::kMissing || kind == InstalledKind::kBroken;
}

bool RecordRestoreStarting(CWorkContext& work, CInstallationState& state) {
    for (std::size_t s = 0; s < state.m_files.size(); ++s)
        for (const CInstalledFile& file : state.m_files[s])
            if (IsRestoreTarget(file.m_kind)) state.m_record.Add(s, file.m_strName, {0, 0, 0, false});
    state.m_record.m_bInProgress = true;
    return SaveRecord(work, state.m_record);
}

bool RecordRestoreDone(CWorkContext& work, CInstallationState& state, bool complete) {
    for (std::size_t s = 0; s < state.m_files.size(); ++s)
        for (const CInstalledFile& file : state.m_files[s])
            if (file.m_kind == InstalledKind::kOriginal) state.m_record.DropUnknown(s, file.m_strName);
    state.m_record.m_bInProgress = false;
    if (complete) state.m_record.m_bComplete = true;
    return SaveRecord(work, state.m_record);
}

bool WrittenStillInstalled(const CWorkContext& work) {
    CWrittenRecord record;
    CCopyFailure failure;
    if (record.Read(WrittenRecordPath(work.m_backupSet), &work.m_holds, &failure) != ListState::kGood) return false;
    const CSizeFolders sizes = SizeFolders(work.m_installedSet, work.m_installedSet);
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        // The record's times are the old looks', from the program folder's volume.
        const CTimeResolution times =
            Coarser(TimeResolutionOf(sizes[s].m_strFrom), TimeResolutionOf(work.m_strProgramFolder));
        for (const CWalked& file : Walk(sizes[s].m_strFrom)) {
            const std::vector<CWrittenFile>* written = record.Find(s, file.m_strName);
            if (!written) continue;
            for (const CWrittenFile& w : *written)
                if (!w.m_bKnown || (w.m_nSize == file.m_nSize && SameLastWrite(w.m_nTime, file.m_nTime, times)))
                    return true;
        }
    }
    return false;
}

} // namespace tessival
