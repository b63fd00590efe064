// Classifying the map's targets: by the record of what the tool wrote, or else by their bytes.
#include "files/seat_status.h"

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/backup_list.h"
#include "files/installed_kinds.h"
#include "win/ansi_text.h"
#include "win/checksum.h"
#include "win/code_page.h"
#include "win/file_system.h"
#include "win/handles.h"
#include "win/path.h"

namespace tessival {

namespace {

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
        return ReadWholeShared(m_strFolder + name) == bytes;
    }
};

// Counts one target by its bytes: the old look's, the backup's original, or else (with a backup) newer.
void CountByBytes(CTargetCounts& counts, const CBackupSide& side, const std::string& installedPath,
                  const std::string& oldLookPath, const std::string& name) {
    const std::optional<std::string> installed = ReadWholeShared(installedPath);
    if (!installed) {
        ++counts.m_nMissing;
        return;
    }
    const std::optional<std::string> oldLook = ReadWholeShared(oldLookPath);
    if (oldLook && *oldLook == *installed) {
        ++counts.m_nOldLook;
    } else if (!side.m_bThere || side.HoldsOriginal(name, *installed)) {
        ++counts.m_nOriginal;
        if (oldLook) ++counts.m_nSwitchableOriginal;
    } else {
        ++counts.m_nNewer;
    }
}

} // namespace

CTargetCounts ClassifyTargets(CWorkContext& work, const CIconSet& backup) {
    CTargetCounts counts;
    // The record lives beside this folder's own backup. A backup from an earlier version has none,
    // nor has one found in another folder: there the bytes answer, as they did before the record,
    // and so they do when the record or a list cannot be read now.
    CInstallationState state;
    const bool ownBackup =
        PathExists(work.m_backupSet.m_strIcon16Folder) || PathExists(work.m_backupSet.m_strIcon24Folder);
    counts.m_bByRecord = ownBackup && backup.m_strIcon16Folder == work.m_backupSet.m_strIcon16Folder &&
                         PathExists(WrittenRecordPath(work.m_backupSet)) && ClassifyInstallation(work, state);
    counts.m_bCutShort = counts.m_bByRecord && state.m_record.m_bInProgress;
    const CSizeFolders sizes = SizeFolders(work.m_oldLookSet, work.m_installedSet);
    const std::array<const std::string*, 2> backupFolders = {&backup.m_strIcon16Folder, &backup.m_strIcon24Folder};
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        CBackupSide side;
        side.m_bThere = !backupFolders[s]->empty() && PathExists(*backupFolders[s]);
        if (side.m_bThere) {
            side.m_strFolder = AddTrailingSeparator(*backupFolders[s]);
            side.m_state = side.m_list.Read(*backupFolders[s]);
        }
        // Originals by size and time that the record names: read only on a seat that shows old looks.
        struct CNamed {
            std::string m_strName;
            bool m_bSwitchable = false;
        };
        std::vector<CNamed> named;
        std::unordered_map<std::string, InstalledKind> kinds;
        for (const CInstalledFile& file : state.m_files[s]) kinds.emplace(FoldFileName(file.m_strName), file.m_kind);
        const std::string source = AddTrailingSeparator(sizes[s].m_strFrom);
        const std::string target = AddTrailingSeparator(sizes[s].m_strTo);
        for (const auto& record : work.m_records) {
            ++counts.m_nTargets;
            const std::string name = BitmapPath("", record->m_strNewId);
            const std::string oldLookPath = BitmapPath(source, record->m_strOldId);
            const auto kind = kinds.find(FoldFileName(name));
            const InstalledKind known = kind == kinds.end() ? InstalledKind::kMissing : kind->second;
            if (!counts.m_bByRecord || known == InstalledKind::kUnknownChanged) {
                CountByBytes(counts, side, target + name, oldLookPath, name);
                continue;
            }
            switch (known) {
            case InstalledKind::kOriginal: {
                const bool switchable = PathExists(oldLookPath);
                ++counts.m_nOriginal;
                if (switchable) ++counts.m_nSwitchableOriginal;
                if (state.m_record.Find(s, name)) named.push_back({name, switchable});
                break;
            }
            case InstalledKind::kHalfWritten:
                ++counts.m_nHalfWritten;
                ++counts.m_nOldLook;
                break;
            case InstalledKind::kToolsOwn:
                ++counts.m_nOldLook;
                break;
            case InstalledKind::kNewerOriginal:
            case InstalledKind::kAdded:
                ++counts.m_nNewer;
                break;
            default:
                // Not installed: the classification names every installed bitmap.
                ++counts.m_nMissing;
                break;
            }
        }
        // A size and a time can say "original" over other bytes: a repair that stamps its files
        // with the backup's time, or a restore cut before its writes reached the disk. Where the
        // seat shows old looks, the record's targets that look original are read: not what the
        // backup holds, they are newer (a repair), not a switch stopped part-way.
        if (counts.m_nOldLook == 0 || side.m_state != ListState::kGood) continue;
        for (const CNamed& file : named) {
            const std::optional<std::string> bytes = ReadWholeShared(target + file.m_strName);
            if (!bytes || side.HoldsOriginal(file.m_strName, *bytes)) continue;
            --counts.m_nOriginal;
            if (file.m_bSwitchable) --counts.m_nSwitchableOriginal;
            ++counts.m_nNewer;
        }
    }
    return counts;
}

} // namespace tessival
