// What the tool finds in the installation: every installed bitmap of the version sorted into the
// original the backup holds, what the tool wrote (by its record, written_record), a half-written
// copy, or a newer original that KELOⅡ (its update or repair) or a person put there.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "files/backup_list.h"
#include "files/work_context.h"
#include "files/written_record.h"

namespace tessival {

// What an installed bitmap (or a backup file with no installed one) is.
enum class InstalledKind {
    kOriginal,       // what the backup holds for it
    kToolsOwn,       // what the tool wrote there
    kHalfWritten,    // a target of a copy that was cut off or failed: the tool's
    kNewerOriginal,  // anything else where the backup holds an original: KELOⅡ's update or repair
    kAdded,          // not in the backup at all: added by KELOⅡ since (or before a backup that lacked it)
    kUnknownChanged, // differs from the backup, and the record cannot say whose it is (see Trusted)
    kMissing,        // in the backup, not installed
    kBroken,         // differs from the backup, and is no whole BMP (0 bytes, cut short): never taken in;
                     // the restore writes the original back over it
};

struct CInstalledFile {
    std::string m_strName; // as the installed folder holds it (the backup's, for kMissing)
    InstalledKind m_kind = InstalledKind::kOriginal;
};

// Every installed bitmap of the version, and every backup file missing from the installation.
struct CInstallationState {
    std::array<std::vector<CInstalledFile>, 2> m_files; // [0] ICON16, [1] ICON24
    std::array<CBackupList, 2> m_lists;
    std::array<ListState, 2> m_listStates{ListState::kNone, ListState::kNone};
    // Backup files that disagree with their folder's list (missing, of another size, or lost),
    // and lists that are not whole, by path: what the backup's check notes.
    std::array<std::vector<std::string>, 2> m_damaged;
    CWrittenRecord m_record;
    // The record can tell the tool's writes from newer originals: the record is there, whole and
    // complete, and the registry names this folder's backup as the one in use; or there is no
    // record, and the registry says no switch is outstanding from this folder. Otherwise (a backup from an earlier
    // version, or a backup another copy of the tool has used since) nothing that differs from the
    // backup is taken for an original: it is kUnknownChanged.
    bool m_bTrusted = false;
    // The newer originals taken into the backup by this run: the installed file, and where the
    // backup file it replaced was kept (empty for one the backup did not have).
    // m_bMended: no newer original, but the installed original copied over a damaged backup
    // file (kept at m_strAside).
    struct CTakenIn {
        std::string m_strInstalled;
        std::string m_strAside;
        bool m_bMended = false;
    };
    std::vector<CTakenIn> m_takenIn;
    // The installed bitmaps found broken (kBroken) by this run, never taken in, and those a switch
    // left as they were since no whole copy of their original was anywhere: full paths.
    std::vector<std::string> m_broken;
    std::vector<std::string> m_noWholeCopy;
    // A switch's: what each row is about to write, by size and row (its old look's size and
    // time; none where the row writes nothing). Sixteen bytes a row: the rest is the record's.
    struct CPendingWrite {
        std::uint64_t m_nSize = 0;
        std::uint64_t m_nTime = 0;
        bool operator==(const CPendingWrite&) const = default;
        // As the record holds it while the copy is under way: content not known yet.
        CWrittenFile Unknown() const { return {m_nSize, m_nTime, 0, false}; }
    };
    std::array<std::vector<CPendingWrite>, 2> m_pending;

    // Once a switch has recorded what it will write, it needs only the record and the lists (each
    // overwrite is proved against them): the classification goes, so that it does not sit beside
    // the copies.
    void KeepRecordOnly() { m_files = {}; }
};

// Walks each installed and backup folder once (sizes and last-write times from the walk) and
// classifies every file. A file is read only where its size and time agree neither with the
// backup's file nor with the record. False when a list or the record could not be read (noted).
// Only reads, files and registry alike: a seat's status is asked of it too.
bool ClassifyInstallation(CWorkContext& work, CInstallationState& state);

// Whether RestoreBackup writes the file: what the tool wrote, or may have, and what is missing.
bool IsRestoreTarget(InstalledKind kind);

} // namespace tessival
