// Where the originals are kept: the record in the registry, the backup it names, and the test of
// an installation that already shows the old look.
#include "files/originals.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <vector>

#include "files/handles.h"
#include "files/path_utils.h"
#include "files/work_context.h"

namespace tessival {

namespace {

constexpr char kBmp[] = ".bmp";

// The record is found where the installation's values are, whatever the bitness of Windows.
constexpr REGSAM kView = KEY_WOW64_32KEY;

bool OpenRecord(const std::string& version, CUniqueKey& key) {
    if (version.empty()) return false;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, RecordKeyOf(version).c_str(), 0, KEY_QUERY_VALUE | kView, key.put()) ==
           ERROR_SUCCESS;
}

// A REG_SZ value of any length, without its terminating NUL.
bool ReadText(HKEY key, const char* name, std::string& out) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return false;
    std::vector<char> buffer(size + 1, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    buffer.resize(size);
    out.assign(buffer.data());
    return !out.empty();
}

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

bool CWorkContext::FindRecordedBackup(CIconSet& found) const {
    CUniqueKey key;
    std::string folder;
    if (!OpenRecord(m_backupSet.m_strVersion, key) || !ReadText(key.get(), kBackupFolderValue, folder)) return false;
    // The key is this version's, and so are the folder names looked for: a backup of another
    // version is never taken for this one.
    const std::string base = BackupFolderPrefix(folder, m_backupSet.m_strVersion);
    found = m_backupSet;
    found.m_strIcon16Folder = base + kIcon16;
    found.m_strIcon24Folder = base + kIcon24;
    // This folder's own backup is missing, so a record naming this folder finds nothing here.
    return BackupExists(found);
}

bool CWorkContext::UsableBackupExists() const {
    if (BackupExists(m_backupSet)) return true;
    CIconSet found;
    return FindRecordedBackup(found);
}

bool CWorkContext::WriteSwitchRecord(bool switched) {
    // With no installation found there is nothing whose state could be recorded.
    const std::string& version = m_backupSet.m_strVersion;
    if (version.empty()) return true;
    const std::string keyName = RecordKeyOf(version);
    const std::string folder = AddTrailingSeparator(m_strProgramFolder) + kBackupFolder;
    const DWORD flag = switched ? 1 : 0;
    CUniqueKey key;
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_SET_VALUE | kView, nullptr, key.put(), nullptr);
    // The folder goes first: cut off between the two, the record names this backup with the flag
    // as it was, and no bitmap has been touched yet.
    if (status == ERROR_SUCCESS)
        status = RegSetValueExA(key.get(), kBackupFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                static_cast<DWORD>(folder.size() + 1));
    if (status == ERROR_SUCCESS)
        status =
            RegSetValueExA(key.get(), kSwitchedValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), sizeof flag);
    // Written through before the bitmaps change, so a power cut cannot leave them switched with
    // no record saying so.
    if (status == ERROR_SUCCESS) status = RegFlushKey(key.get());
    if (status == ERROR_SUCCESS) return true;
    AddRunLine("HKEY_LOCAL_MACHINE\\" + keyName + " : 切り替えの記録を書き込めませんでした (エラー " +
               std::to_string(status) + ")");
    return false;
}

bool CWorkContext::RecordSaysSwitched() const {
    CUniqueKey key;
    if (!OpenRecord(m_backupSet.m_strVersion, key)) return false;
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExA(key.get(), kSwitchedValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        return false;
    return type == REG_DWORD && size == sizeof value && value != 0;
}

// KELOⅡ's own bitmaps are not the old look, so a byte-equal pair is one this tool wrote. A
// majority, and not any one pair, because a map may name icons that did not change between the
// generations; a switch by this tool makes every pair equal.
bool CWorkContext::LooksSwitched() const {
    // The pairs whose two bitmaps both exist, found by their attributes alone.
    struct CPair {
        std::string from, to;
        bool sameSize;
    };
    std::vector<CPair> pairs;
    for (const CFolderPair& size : SizeFolders(m_oldLookSet, m_installedSet)) {
        const std::string source = AddTrailingSeparator(size.m_strFrom);
        const std::string target = AddTrailingSeparator(size.m_strTo);
        for (const auto& record : m_records) {
            std::string from = source + record->m_strOldId + kBmp;
            std::string to = target + record->m_strNewId + kBmp;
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

} // namespace tessival
