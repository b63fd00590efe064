// The classification of every installed bitmap: one walk of each installed and backup folder,
// sizes and times from the walk, and a read only where they agree neither with the backup's file
// nor with the record.
#include "files/installed_kinds.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "files/registry_record.h"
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

// Plain files with the size and last-write time of each, in the order they were added: fixed
// records and one block of names, searched by halves of their order by folded name.
class CWalk {
public:
    void Add(const std::string& name, std::uint64_t size, std::uint64_t time) {
        m_files.push_back(
            {static_cast<std::uint32_t>(m_names.size()), static_cast<std::uint32_t>(name.size()), size, time});
        m_names += name;
    }
    // Once every file is added, before the first Find.
    void Sort() {
        m_order.resize(m_files.size());
        for (std::size_t i = 0; i < m_order.size(); ++i) m_order[i] = static_cast<std::uint32_t>(i);
        std::sort(m_order.begin(), m_order.end(), [this](std::uint32_t a, std::uint32_t b) {
            return CompareFileNames(Name(m_files[a]), Name(m_files[b])) < 0;
        });
    }
#pragma pack(push, 4)
    struct CFile {
        std::uint32_t m_nName;
        std::uint32_t m_nLength;
        std::uint64_t m_nSize;
        std::uint64_t m_nTime;
    };
#pragma pack(pop)
    std::string_view Name(const CFile& file) const {
        return std::string_view(m_names).substr(file.m_nName, file.m_nLength);
    }
    // The file of name, in any case of its ASCII letters; null when the folder has none.
    const CFile* Find(std::string_view name) const {
        const auto it =
            std::lower_bound(m_order.begin(), m_order.end(), name, [this](std::uint32_t i, std::string_view key) {
                return CompareFileNames(Name(m_files[i]), key) < 0;
            });
        return it == m_order.end() || CompareFileNames(Name(m_files[*it]), name) != 0 ? nullptr : &m_files[*it];
    }
    std::size_t Index(const CFile* file) const {
        return static_cast<std::size_t>(file - m_files.data());
    }
    const std::vector<CFile>& Files() const {
        return m_files;
    }

private:
    std::vector<CFile> m_files;
    std::vector<std::uint32_t> m_order; // m_files' indices by folded name
    std::string m_names;
};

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

} // namespace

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
        const CBackupList& list = state.m_lists[s];
        const std::size_t listSize = listed ? list.Size() : 0;
        const auto placeOf = [&](const CListedFile* entry) { return static_cast<std::size_t>(entry - &*list.begin()); };
        // The backup folder's walk: for a listed folder each entry's size and time by its place in
        // the list, and the files the list does not name (with no list, every file) beside.
        struct CSeen {
            std::uint64_t m_nSize = 0;
            std::uint64_t m_nTime = 0;
        };
        std::vector<CSeen> seen(listSize);
        std::vector<bool> inFolder(listSize), installedToo(listSize);
        CWalk unlisted;
        {
            CFileEnumerator walk(sizes[s].m_strTo);
            for (std::string name; walk.Next(name);) {
                if (IsBackupListFile(name)) continue;
                if (const CListedFile* entry = listed ? list.Find(name) : nullptr) {
                    seen[placeOf(entry)] = {walk.Size(), walk.LastWrite()};
                    inFolder[placeOf(entry)] = true;
                } else {
                    unlisted.Add(name, walk.Size(), walk.LastWrite());
                }
            }
            unlisted.Sort();
        }
        std::vector<bool> unlistedInstalled(unlisted.Files().size());
        const std::string backupFolder = AddTrailingSeparator(sizes[s].m_strTo);
        if (state.m_listStates[s] == ListState::kDamaged) state.m_damaged[s].push_back(backupFolder + kBackupListFile);
        for (std::size_t i = 0; i < listSize; ++i) {
            const CListedFile& entry = *(list.begin() + static_cast<std::ptrdiff_t>(i));
            if (entry.m_bLost || !inFolder[i] || seen[i].m_nSize != entry.m_nSize)
                state.m_damaged[s].push_back(backupFolder + entry.m_strName);
        }
        const std::string installedFolder = AddTrailingSeparator(sizes[s].m_strFrom);
        // Times copied between the two volumes keep what the coarser one keeps (a backup on a USB
        // stick); on a network drive they say nothing, and only the size spares a read.
        const CTimeResolution times = Coarser(TimeResolutionOf(sizes[s].m_strFrom), TimeResolutionOf(sizes[s].m_strTo));
        // As many as the backup holds, as a rule: room made once.
        out.reserve(listed ? listSize : unlisted.Files().size());
        CFileEnumerator walk(sizes[s].m_strFrom);
        for (std::string name; walk.Next(name);) {
            if (IsBackupListFile(name)) continue;
            const CSeen file{walk.Size(), walk.LastWrite()};
            const CListedFile* entry = listed ? list.Find(name) : nullptr;
            const CSeen* inBackup = nullptr;
            CSeen unlistedSeen;
            if (entry) {
                installedToo[placeOf(entry)] = true;
                if (inFolder[placeOf(entry)]) inBackup = &seen[placeOf(entry)];
            } else if (const CWalk::CFile* other = unlisted.Find(name)) {
                unlistedInstalled[unlisted.Index(other)] = true;
                unlistedSeen = {other->m_nSize, other->m_nTime};
                inBackup = &unlistedSeen;
            }
            const bool original = entry ? !entry->m_bLost : inBackup != nullptr;
            const CWrittenFiles written = state.m_record.Find(s, name);
            CInstalledFile result{name, InstalledKind::kOriginal};
            const bool sameSizeAsBackup = original && inBackup && inBackup->m_nSize == file.m_nSize;
            const bool sameAsBackup = sameSizeAsBackup && SameLastWrite(inBackup->m_nTime, file.m_nTime, times);
            bool sameAsWritten = false, halfWritten = false;
            for (const CWrittenFile& w : written) {
                if (!w.m_bKnown) halfWritten = true;
                if (w.m_bKnown && w.m_nSize == file.m_nSize && SameLastWrite(w.m_nTime, file.m_nTime, times))
                    sameAsWritten = true;
            }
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
                                       SameContent(installedFolder + name, backupFolder + name);
                result.m_kind = sameAsBackup || sameBytes ? InstalledKind::kOriginal : InstalledKind::kUnknownChanged;
            } else {
                // Size or time disagree (or agree with both): the bytes tell.
                std::uint64_t size = 0, sum = 0;
                result.m_kind = InstalledKind::kNewerOriginal;
                if (!SumOf(installedFolder + name, size, sum)) {
                    // Unreadable now (held): left as it is, and not taken for anyone's.
                    result.m_kind = InstalledKind::kUnknownChanged;
                } else if (entry && !entry->m_bLost && entry->m_nSize == size && entry->m_nSum == sum) {
                    result.m_kind = InstalledKind::kOriginal;
                } else {
                    for (const CWrittenFile& w : written)
                        if (w.m_bKnown && w.m_nSize == size && w.m_nSum == sum)
                            result.m_kind = InstalledKind::kToolsOwn;
                }
            }
            out.push_back(std::move(result));
        }
        // What the backup holds that is not installed: its list's files (lost or damaged ones too,
        // which the restore notes), or with no list the rest of its folder.
        if (listed) {
            for (std::size_t i = 0; i < listSize; ++i)
                if (!installedToo[i])
                    out.push_back(
                        {(list.begin() + static_cast<std::ptrdiff_t>(i))->m_strName, InstalledKind::kMissing});
        } else {
            for (const CWalk::CFile& file : unlisted.Files())
                if (!unlistedInstalled[unlisted.Index(&file)])
                    out.push_back({std::string(unlisted.Name(file)), InstalledKind::kMissing});
        }
    }
    return ok;
}

bool IsRestoreTarget(InstalledKind kind) {
    return kind == InstalledKind::kToolsOwn || kind == InstalledKind::kHalfWritten ||
           kind == InstalledKind::kUnknownChanged || kind == InstalledKind::kMissing || kind == InstalledKind::kBroken;
}

} // namespace tessival
