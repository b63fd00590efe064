// The state a run shares between its file operations: records, run lines, counts, the three icon
// sets, the program folder and the progress indicator, and the one copy every file operation makes.
// The main dialog owns one; tests build their own.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "files/icon_set.h"
#include "files/progress.h"
#include "map/icon_map.h"
#include "win/copy_threads.h"
#include "win/file_copy.h"

namespace tessival {

// What the copies of one phase came to: bitmaps copied, not found, and copies that failed.
struct CCopyCounts {
    std::size_t m_nCopied = 0;
    std::size_t m_nMissing = 0;
    std::size_t m_nFailed = 0;
    std::size_t m_nOldLookMissing = 0; // of the missing ones, those whose old look was not found
};

class CWorkContext {
public:
    // programFolder ends in a backslash (GetProgramFolder() in the program, a temporary folder in
    // tests). The three sets read the installation from the registry here.
    CWorkContext(std::string programFolder, IProgressIndicator& progress);

    // Locates the sets with kinds 1, 2 and 3, in that order (creates KELO2 when missing, unless
    // createBackupRoot is false).
    void LocateSets(bool createBackupRoot = true);
    // Copies over an existing file (read-only, hidden and system targets included) or, as target
    // allows, creates it; ticks once, success or not. A missing file (kExisting only) is not a
    // copy: it neither ticks nor counts. Safe to call from the copy threads.
    CopyEnd CopyOneFile(const std::string& from, const std::string& to, CopyTarget target = CopyTarget::kExistingOrNew);
    void AddRunLine(const std::string& line);
    // Keeps the first failure of the phase, for the box that stops the run. Safe to call from the
    // copy threads.
    void NoteFailure(const CCopyFailure& failure);
    // Each copy phase starts here: no run lines, nothing counted.
    void StartPhase();

    std::string m_strProgramFolder;
    IProgressIndicator& m_progress;
    CRecordList m_records;
    std::vector<std::string> m_runLines;
    CCopyCounts m_counts;        // of the current phase, like the run lines
    CCopyFailure m_firstFailure; // of the current phase; no error while nothing failed
    CIconSet m_oldLookSet;
    CIconSet m_installedSet;
    CIconSet m_backupSet;
    // The threads every loop of copies of this context runs on.
    CCopyThreads m_copyThreads;

private:
    std::mutex m_mutex; // the ticks, the counts and the first failure
};

} // namespace tessival
