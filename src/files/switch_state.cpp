// Where the originals are kept: the record in the registry, the backup it names, and the test of
// an installation that already shows the old look.
#include "files/switch_state.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <vector>

#include "win/code_page.h"
#include "win/handles.h"
#include "win/path.h"
#include "win/registry.h"

namespace tessival {

namespace {

// Two files of the same bytes; false when either cannot be read.
bool SameBytes(const std::string& a, const std::string& b) {
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    CUniqueFile fa(
        CreateFileA(a.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    CUniqueFile fb(
        CreateFileA(b.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!fa || !fb) return false;
    // Bitmaps are a few kilobytes: one read each, with no allocation per pair.
    char ba[16 * 1024], bb[16 * 1024];
    for (;;) {
        DWORD ga = 0, gb = 0;
        if (!ReadFile(fa.get(), ba, sizeof ba, &ga, nullptr) || !ReadFile(fb.get(), bb, sizeof bb, &gb, nullptr) ||
            ga != gb)
            return false;
        if (ga == 0) return true;
        if (std::memcmp(ba, bb, ga) != 0) return false;
    }
}

// Whether path exists, and the size of the file there (none for a folder), from its attributes:
// a pair of other sizes is never equal, and needs no open.
bool SizeOf(const std::string& path, std::optional<ULONGLONG>& size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(StripTrailingSeparator(path).c_str(), GetFileExInfoStandard, &data)) return false;
    size.reset();
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

} // namespace

LONG CSwitchRecord::Load(const std::string& version) {
    if (version.empty()) return ERROR_FILE_NOT_FOUND;
    CRegistryKey key;
    const LONG status = key.Open(HKEY_LOCAL_MACHINE, RecordKeyOf(version), KEY_QUERY_VALUE | kRegistryView32);
    if (status != ERROR_SUCCESS) return status;
    DWORD switched = 0;
    if (key.QueryDword(kSwitchedValue, switched) == ERROR_SUCCESS) m_bSwitched = switched != 0;
    std::string folder;
    if (key.QueryString(kBackupFolderValue, folder) == ERROR_SUCCESS) m_strBackupFolder = folder;
    return ERROR_SUCCESS;
}

LONG CSwitchRecord::Save(const std::string& version) const {
    CRegistryKey key;
    LONG status = key.Create(HKEY_LOCAL_MACHINE, RecordKeyOf(version), KEY_SET_VALUE | kRegistryView32);
    // The folder goes first: cut off between the two, the record names this backup with the flag
    // as it was, and no bitmap has been touched yet.
    if (status == ERROR_SUCCESS) status = key.SetString(kBackupFolderValue, m_strBackupFolder);
    if (status == ERROR_SUCCESS) status = key.SetDword(kSwitchedValue, m_bSwitched ? 1 : 0);
    if (status == ERROR_SUCCESS) status = key.Flush();
    return status;
}

LONG SaveSwitchRecord(const CWorkContext& work, bool switched) {
    const std::string& version = work.m_backupSet.m_strVersion;
    if (version.empty()) return ERROR_SUCCESS;
    CSwitchRecord record;
    record.m_bSwitched = switched;
    record.m_strBackupFolder = Kelo2FolderOf(work.m_strProgramFolder);
    return record.Save(version);
}

bool RecordSaysSwitched(const CWorkContext& work) {
    CSwitchRecord record;
    return record.Load(work.m_backupSet.m_strVersion) == ERROR_SUCCESS && record.m_bSwitched;
}

bool FindRecordedBackup(const CWorkContext& work, CIconSet& found) {
    CSwitchRecord record;
    if (record.Load(work.m_backupSet.m_strVersion) != ERROR_SUCCESS || record.m_strBackupFolder.empty()) return false;
    // The key is this version's, and so are the folder names looked for: a backup of another
    // version is never taken for this one.
    found = work.m_backupSet;
    found.SetFolders(BackupFolderPrefix(record.m_strBackupFolder, work.m_backupSet.m_strVersion));
    // This folder's own backup is missing, so a record naming this folder finds nothing here.
    return BackupExists(found);
}

bool UsableBackupExists(const CWorkContext& work) {
    if (BackupExists(work.m_backupSet)) return true;
    CIconSet found;
    return FindRecordedBackup(work, found);
}

// KELOⅡ's own bitmaps are not the old look, so a byte-equal pair is one this tool wrote. A
// majority, and not any one pair, because a map may name icons that did not change between the
// generations; a switch by this tool makes every pair equal.
bool LooksSwitched(const CWorkContext& work) {
    // The pairs whose two bitmaps both exist, found by their attributes alone.
    struct CPair {
        std::string from, to;
        bool sameSize;
    };
    std::vector<CPair> pairs;
    for (const CFolderPair& size : SizeFolders(work.m_oldLookSet, work.m_installedSet)) {
        const std::string source = AddTrailingSeparator(size.m_strFrom);
        const std::string target = AddTrailingSeparator(size.m_strTo);
        for (const auto& record : work.m_records) {
            std::string from = BitmapPath(source, record->m_strOldId);
            std::string to = BitmapPath(target, record->m_strNewId);
            std::optional<ULONGLONG> fromSize, toSize;
            if (!SizeOf(from, fromSize) || !SizeOf(to, toSize)) continue;
            pairs.push_back({std::move(from), std::move(to), fromSize && fromSize == toSize});
        }
    }
    // Compared only until the answer is known: a first switch on an installation of 40 000 rows
    // would otherwise read every bitmap twice before its backup begins.
    const std::size_t needed = pairs.size() / 2 + 1; // equal pairs that make a majority
    std::size_t equal = 0, unequal = 0;
    for (const CPair& pair : pairs) {
        if (pair.sameSize && SameBytes(pair.from, pair.to)) {
            if (++equal == needed) return true;
        } else if (++unequal > pairs.size() - needed) {
            return false;
        }
    }
    return false;
}

std::string OtherVersionBackup(const CWorkContext& work) {
    const std::string kelo2 = AddTrailingSeparator(Kelo2FolderOf(work.m_strProgramFolder));
    const std::string suffix = std::string("_") + kIcon16;
    WIN32_FIND_DATAA found{};
    const CUniqueFind find(FindFirstFileA((kelo2 + "v*" + suffix).c_str(), &found));
    if (!find) return {};
    do {
        const std::string name = found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() <= 1 + suffix.size()) continue;
        const std::string version = name.substr(1, name.size() - 1 - suffix.size());
        if (FoldFileName(version) == FoldFileName(work.m_backupSet.m_strVersion)) continue;
        CIconSet other(work.m_backupSet);
        other.m_strVersion = version;
        other.SetFolders(BackupFolderPrefix(kelo2, version));
        if (BackupExists(other)) return version;
    } while (FindNextFileA(find.get(), &found));
    return {};
}

} // namespace tessival
