// The rule at every overwrite of an installed bitmap: the tool writes over a file only once it
// has read that file's bytes and knows whose they are. The copy reads the target through the
// handle that then writes it, opened without write sharing, and asks here: the original the
// backup lists, what the tool wrote (or a copy of its own cut off), a broken file, or a newer
// original, which goes into the backup first. Sizes and times spare reads only where nothing is
// written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "files/backup_list.h"
#include "files/work_context.h"
#include "files/installed_kinds.h"

namespace tessival {

// What an overwrite may do with the target whose bytes it has read.
enum class OverwriteVerdict {
    kWrite,       // write over it
    kLeave,       // a restore's: it holds its original (or a newer one, now in the backup); not written
    kNoWholeCopy, // neither the backup's copy nor the installed file is the original whole: not written
    kFailed,      // what had to come first (a take-in, a mend) failed, and is noted: not written
};

class COverwriteRule {
public:
    // state: classified (ClassifyInstallation), before the run's own journal step names its
    // targets: the targets the record names as cut off until then are the tool's.
    COverwriteRule(CWorkContext& work, CInstallationState& state);

    // Whether the bytes decide at size s (0: ICON16): the record can say whose a file is, and the
    // backup's list is whole. Elsewhere a run writes as it did before the record (the record
    // cannot tell an original that changed from an old look).
    bool Applies(std::size_t s) const;
    // A switch's overwrite of installed bitmap name with an old look: the original (its backup
    // copy proved first, and mended from it when damaged), the tool's, or justWritten (what an
    // earlier row of this run wrote there): write. A newer original, a whole BMP: taken in, then
    // write. A broken file: write while the backup's copy is whole, else kNoWholeCopy.
    OverwriteVerdict BeforeSwitchWrite(std::size_t s, const std::string& name, std::string_view target,
                                       const CWrittenFile* justWritten);
    // A restore's overwrite of installed bitmap name with its original: the tool's bytes, or a
    // broken file: write. The original: kLeave. A newer original: taken in, then kLeave.
    OverwriteVerdict BeforeRestoreWrite(std::size_t s, const std::string& name, std::string_view target);

private:
    bool IsToolsOwn(std::size_t s, const std::string& name, std::uint64_t size, std::uint64_t sum) const;
    // The backup's copy of entry, read whole: kUnreadable when held past the run's waits (noted).
    enum class Copy { kWhole, kDamaged, kUnreadable };
    Copy BackupCopy(std::size_t s, const CListedFile& entry) const;
    void NoteBroken(std::size_t s, const std::string& name);

    CWorkContext& m_work;
    CInstallationState& m_state;
    std::array<std::string, 2> m_strInstalled; // the installed folders, with a separator
    std::array<std::string, 2> m_strBackup;    // the backup folders, with a separator
    // (size, folded name) of the targets the record named as cut off before this run.
    std::set<std::pair<std::size_t, std::string>> m_halfWritten;
    // The lists, the record's take-ins and the run's lines; take-ins go one at a time.
    std::mutex m_mutex;
};

} // namespace tessival
