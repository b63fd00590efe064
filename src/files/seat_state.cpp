// Classifying the map's targets by their bytes.
#include "files/seat_state.h"

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "files/backup_list.h"
#include "win/checksum.h"
#include "win/file_system.h"
#include "win/handles.h"
#include "win/path.h"

namespace tessival {

namespace {

// The whole file, read with every sharing allowed so that no other program is disturbed;
// nothing when it is not there or cannot be read.
std::optional<std::string> ReadShared(const std::string& path) {
    const CUniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return std::nullopt;
    std::string bytes;
    char chunk[16 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return std::nullopt;
        if (!got) return bytes;
        bytes.append(chunk, got);
    }
}

// One size's backup folder as the classification sees it.
struct CBackupSide {
    bool m_bThere = false;
    ListState m_state = ListState::kNone;
    CBackupList m_list;
    std::string m_strFolder; // with a trailing separator

    // Whether bytes are what the backup holds for name.
    bool HoldsOriginal(const std::string& name, const std::string& bytes) const {
        if (m_state == ListState::kGood) {
            const CListedFile* entry = m_list.Find(name);
            return entry && MatchesList(*entry, bytes);
        }
        // A list that is not whole vouches for nothing; an earlier version's backup has its files.
        if (m_state != ListState::kNone) return false;
        return ReadShared(m_strFolder + name) == bytes;
    }
};

} // namespace

CTargetCounts ClassifyTargets(const CWorkContext& work, const CIconSet& backup) {
    CTargetCounts counts;
    const CSizeFolders sizes = SizeFolders(work.m_oldLookSet, work.m_installedSet);
    const std::array<const std::string*, 2> backupFolders = {&backup.m_strIcon16Folder, &backup.m_strIcon24Folder};
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        CBackupSide side;
        side.m_bThere = !backupFolders[s]->empty() && PathExists(*backupFolders[s]);
        if (side.m_bThere) {
            side.m_strFolder = AddTrailingSeparator(*backupFolders[s]);
            side.m_state = side.m_list.Read(*backupFolders[s]);
        }
        const std::string source = AddTrailingSeparator(sizes[s].m_strFrom);
        const std::string target = AddTrailingSeparator(sizes[s].m_strTo);
        for (const auto& record : work.m_records) {
            ++counts.m_nTargets;
            const std::string name = record->m_strNewId + ".bmp";
            const std::optional<std::string> installed = ReadShared(target + name);
            if (!installed) {
                ++counts.m_nMissing;
                continue;
            }
            const std::optional<std::string> oldLook = ReadShared(BitmapPath(source, record->m_strOldId));
            if (oldLook && *oldLook == *installed) {
                ++counts.m_nOldLook;
            } else if (!side.m_bThere || side.HoldsOriginal(name, *installed)) {
                ++counts.m_nOriginal;
                if (oldLook) ++counts.m_nSwitchableOriginal;
            } else {
                ++counts.m_nNewer;
            }
        }
    }
    return counts;
}

} // namespace tessival
