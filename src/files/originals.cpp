// Where the originals are kept: the record in the registry, the backup it names, and the test of
// an installation that already shows the old look.
#include "files/originals.h"

#include <windows.h>

#include <cstring>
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
    CUniqueFile fa(CreateFileA(a.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    CUniqueFile fb(CreateFileA(b.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!fa || !fb) return false;
    LARGE_INTEGER sa{}, sb{};
    if (!GetFileSizeEx(fa.get(), &sa) || !GetFileSizeEx(fb.get(), &sb) || sa.QuadPart != sb.QuadPart) return false;
    std::vector<char> ba(64 * 1024), bb(64 * 1024);
    for (;;) {
        DWORD ga = 0, gb = 0;
        if (!ReadFile(fa.get(), ba.data(), static_cast<DWORD>(ba.size()), &ga, nullptr) ||
            !ReadFile(fb.get(), bb.data(), static_cast<DWORD>(bb.size()), &gb, nullptr) || ga != gb)
            return false;
        if (ga == 0) return true;
        if (std::memcmp(ba.data(), bb.data(), ga) != 0) return false;
    }
}

} // namespace

bool CWorkContext::FindRecordedBackup(CIconSet& found) const {
    CUniqueKey key;
    std::string folder;
    if (!OpenRecord(m_backupSet.m_strVersion, key) || !ReadText(key.get(), kBackupFolderValue, folder)) return false;
    // The key is this version's, and so are the folder names looked for: a backup of another
    // version is never taken for this one.
    const std::string base = AddTrailingSeparator(folder) + "v" + m_backupSet.m_strVersion + "_";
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
        status = RegSetValueExA(key.get(), kSwitchedValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), sizeof flag);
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
    if (RegQueryValueExA(key.get(), kSwitchedValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        return false;
    return type == REG_DWORD && size == sizeof value && value != 0;
}

// KELOⅡ's own bitmaps are not the old look, so a byte-equal pair is one this tool wrote. A
// majority, and not any one pair, because a map may name icons that did not change between the
// generations; a switch by this tool makes every pair equal.
bool CWorkContext::LooksSwitched() const {
    std::size_t both = 0, equal = 0;
    for (const CFolderPair& size : SizeFolders(m_oldLookSet, m_installedSet)) {
        const std::string source = AddTrailingSeparator(size.m_strFrom);
        const std::string target = AddTrailingSeparator(size.m_strTo);
        for (const auto& record : m_records) {
            const std::string from = source + record->m_strOldId + kBmp;
            const std::string to = target + record->m_strNewId + kBmp;
            if (!PathExists(from) || !PathExists(to)) continue;
            ++both;
            if (SameBytes(from, to)) ++equal;
        }
    }
    return 2 * equal > both;
}

} // namespace tessival
