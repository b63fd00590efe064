// Checking a backup against its list, without writing anything.
#include "files/backup_verify.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "files/registry_record.h"
#include "win/ansi_text.h"
#include "win/checksum.h"
#include "win/code_page.h"
#include "win/file_find.h"
#include "win/file_system.h"
#include "win/handles.h"
#include "win/path.h"

namespace tessival {

namespace {

// What reading a file whole gives: its size, its checksum and whether it is blank.
struct CFileSum {
    std::uint64_t m_nSize = 0;
    // The FNV-1a start value, so the first chunk can be chained like any later one, and an empty
    // file ends with exactly this sum.
    std::uint64_t m_nSum = kFnvOffset;
    // Holds until a byte other than zero is met, so a file of no bytes counts as blank.
    bool m_bBlank = true;
};

// Reads path whole, in one pass; the Windows error, or ERROR_SUCCESS. A hold is waited out within
// holds.
DWORD SumFile(const std::string& path, CHoldBudget* holds, CFileSum& sum) {
    CHoldWaits waits(holds);
    for (;;) {
        // Sharing read, write and delete keeps this open from failing just because another program
        // has the file open for one of those.
        const CUniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file) {
            const DWORD error = GetLastError();
            // Only a failed open is tried again; an error from ReadFile further down ends the call
            // at once.
            if (waits.Retry(error, path)) continue;
            return error;
        }
        sum = CFileSum();
        // Bitmaps are a few kilobytes: one read each, with no allocation per file.
        char chunk[16 * 1024];
        // A 40,000-byte file takes reads of 16,384, 16,384 and 7,232 bytes, then one of 0 that
        // ends the loop. After a read error sum holds only part of the file, so callers must look
        // at the result first.
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return GetLastError();
            if (!got) return ERROR_SUCCESS;
            const std::string_view bytes(chunk, got);
            sum.m_nSize += got;
            // Passing the sum so far as the seed gives the same value as hashing the whole file in
            // one call.
            sum.m_nSum = Fnv1a64(bytes, sum.m_nSum);
            if (sum.m_bBlank) sum.m_bBlank = IsBlank(bytes);
        }
    }
}

bool IsGone(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A file to read whole, and what it must be: its listed entry, or none for an unlisted backup's.
struct CToRead {
    std::string m_strPath;
    // Borrowed from the CBackupList in CheckFolder, which must stay alive and unchanged until
    // ReadAll returns.
    const CListedFile* m_pListed = nullptr;
};

// Reads each file, on threads when given, and adds the bad ones to check in their order.
void ReadAll(const std::vector<CToRead>& files, CHoldBudget* holds, CCopyThreads* threads, CBackupCheck& check) {
    // One slot a file, empty for a good one: threads write to different elements, so no lock is
    // needed.
    std::vector<std::optional<BadBackupFile>> found(files.size());
    // The error is looked at first, since sum means nothing without success. A file deleted after
    // the folder was walked comes out as kMissing here.
    const auto one = [&](std::size_t i) {
        const CToRead& file = files[i];
        CFileSum sum;
        const DWORD error = SumFile(file.m_strPath, holds, sum);
        if (error != ERROR_SUCCESS)
            found[i] = IsGone(error) ? BadBackupFile::kMissing : BadBackupFile::kUnreadable;
        else if (!file.m_pListed)
            found[i] = sum.m_bBlank ? std::optional(BadBackupFile::kBlank) : std::nullopt;
        else if (sum.m_nSize != file.m_pListed->m_nSize)
            found[i] = BadBackupFile::kSize;
        else if (sum.m_nSum != file.m_pListed->m_nSum)
            found[i] = BadBackupFile::kContent;
    };
    if (threads)
        threads->ForEach(files.size(), kCopyThreads, one);
    else
        for (std::size_t i = 0; i < files.size(); ++i) one(i);
    // Runs on the calling thread once the reads are done, so check needs no lock and the order
    // does not depend on which thread finished first.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (found[i]) check.m_bad.push_back({files[i].m_strPath, *found[i]});
}

void CheckFolder(const std::string& folder, bool readFiles, CHoldBudget* holds, CCopyThreads* threads, ListState& state,
                 CBackupCheck& check) {
    const std::string base = AddTrailingSeparator(folder);
    const auto bad = [&](const std::string& path, BadBackupFile kind) { check.m_bad.push_back({path, kind}); };
    // Comes before the list is read, so an absent size folder is reported under its own path. It
    // keeps a backup with only one of its two folders from passing as whole.
    if (!PathExists(folder)) {
        state = ListState::kNone;
        bad(folder, BadBackupFile::kMissing);
        return;
    }
    CBackupList list;
    CCopyFailure failure;
    state = list.Read(folder, holds, &failure);
    if (state == ListState::kUnreadable) return bad(base + kBackupListFile, BadBackupFile::kUnreadable);
    if (state == ListState::kDamaged) return bad(base + kBackupListFile, BadBackupFile::kListDamaged);

    // The folder's own entries give each file's size with no open.
    CBackupList present;
    {
        CFileEnumerator files(folder);
        for (std::string name; files.Next(name);) {
            if (IsBackupListFile(name)) continue;
            CListedFile file;
            file.m_strName = name;
            file.m_nSize = files.Size();
            // Adds come in whatever order the walk gives; the first Find or loop over present
            // sorts them once.
            present.Add(std::move(file));
        }
    }
    std::vector<CToRead> toRead;
    if (state == ListState::kNone) {
        // An earlier version's backup: what a cut leaves of a file is all that can be told.
        for (const CListedFile& file : present) {
            // Counted before the file is judged, so bad files are in the number too. A folder left
            // early above adds nothing to it.
            ++check.m_nChecked;
            if (file.m_nSize == 0)
                bad(base + file.m_strName, BadBackupFile::kBlank);
            else if (readFiles)
                toRead.push_back({base + file.m_strName, nullptr});
        }
    } else {
        // The walk follows the list, so a file in the folder that the list does not name is not
        // reported. A lost entry is kLost whether or not a file of that name is there, and a size
        // mismatch is settled without a read.
        for (const CListedFile& listed : list) {
            ++check.m_nChecked;
            const std::string path = base + listed.m_strName;
            const CListedFile* there = present.Find(listed.m_strName);
            if (listed.m_bLost)
                bad(path, BadBackupFile::kLost);
            else if (!there)
                bad(path, BadBackupFile::kMissing);
            else if (there->m_nSize != listed.m_nSize)
                bad(path, BadBackupFile::kSize);
            else if (readFiles)
                toRead.push_back({path, &listed});
        }
    }
    ReadAll(toRead, holds, threads, check);
}

} // namespace

CIconSet BackupToCheck(const CWorkContext& work) {
    const CIconSet& own = work.m_backupSet;
    if (PathExists(own.m_strIcon16Folder) || PathExists(own.m_strIcon24Folder)) return own;
    // Keeps the version and the set's other fields; only the folders are emptied, which
    // CheckBackupFiles takes as no backup found.
    CIconSet found = own;
    found.m_strIcon16Folder.clear();
    found.m_strIcon24Folder.clear();
    CSwitchRecord record;
    // The order matters: the record is loaded only for a version that is not empty, and its folder
    // is looked at only after a good load.
    if (own.m_strVersion.empty() || record.Load(own.m_strVersion) != ERROR_SUCCESS || record.m_strBackupFolder.empty())
        return found;
    CIconSet recorded = own;
    recorded.SetFolders(BackupFolderPrefix(record.m_strBackupFolder, own.m_strVersion));
    if (PathExists(recorded.m_strIcon16Folder) || PathExists(recorded.m_strIcon24Folder)) return recorded;
    return found;
}

CBackupCheck CheckBackupFiles(const CIconSet& backup, bool readFiles, CHoldBudget* holds, CCopyThreads* threads) {
    CBackupCheck check;
    const std::array<const std::string*, 2> folders = {&backup.m_strIcon16Folder, &backup.m_strIcon24Folder};
    // An empty first folder name is BackupToCheck's answer for no backup; m_bFound then stays
    // false, and so does Whole().
    check.m_bFound = !folders[0]->empty() && (PathExists(*folders[0]) || PathExists(*folders[1]));
    if (!check.m_bFound) return check;
    for (std::size_t s = 0; s < folders.size(); ++s)
        CheckFolder(*folders[s], readFiles, holds, threads, check.m_lists[s], check);
    // CheckFolder adds what the sizes show before what the reads show, so the two are mixed into
    // one order here. Paths compare by their bytes, not folded: "B.bmp" comes before "a.bmp".
    std::sort(check.m_bad.begin(), check.m_bad.end(),
              [](const CBadBackupFile& a, const CBadBackupFile& b) { return a.m_strPath < b.m_strPath; });
    return check;
}

} // namespace tessival
