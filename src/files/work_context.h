// The state a run shares between its file operations: records, run lines, counts, the three icon
// sets, the program folder and the progress indicator, and the one copy every file operation makes.
// The main dialog owns one; tests build their own.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "files/icon_sets.h"
#include "files/progress.h"
#include "map/icon_id_map.h"
#include "win/copy_threads.h"
#include "win/file_copy.h"

namespace tessival {

// What the copies of one phase came to: bitmaps copied, not found, and copies that failed.
struct CCopyCounts {
    std::size_t m_nCopied = 0;
    std::size_t m_nMissing = 0;
    std::size_t m_nFailed = 0;
    std::size_t m_nOldLookMissing = 0; // of the missing ones, those whose old look was not found
    std::size_t m_nDamaged = 0;        // backup files that did not match their list, and were not copied
    std::size_t m_nUnusable = 0;       // old looks that were no whole BMP or not of the installed size
    std::size_t m_nTakenIn = 0;        // newer originals taken into the backup before anything was written over them
    std::size_t m_nNoWholeCopy = 0;    // rows not written: no whole copy of the original was left anywhere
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
    // copy: it neither ticks nor counts. A copy waits out a moment's hold within the run's budget
    // (m_holds). One the check refused (kRefused) ticks and is counted by the caller. Safe to
    // call from the copy threads.
    CopyEnd CopyOneFile(const std::string& from, const std::string& to, CopyTarget target = CopyTarget::kExistingOrNew,
                        CCopyOptions options = {});
    void AddRunLine(const std::string& line);
    // Keeps the first failure of the phase, for the box that stops the run. Safe to call from the
    // copy threads.
    void NoteFailure(const CCopyFailure& failure);
    // A backup file that did not agree with its list (or a blank one from an earlier version's
    // backup): counted and kept by path, never copied; ticks once when tick. Safe to call from
    // the copy threads.
    void NoteDamaged(const std::string& path, bool tick);
    // Each copy phase starts here: no run lines, nothing counted.
    void StartPhase();
    // Each run starts here: the whole budget for waiting out holds, and StartPhase.
    void StartRun();

    std::string m_strProgramFolder;
    IProgressIndicator& m_progress;
    CRecordList m_records;
    std::vector<std::string> m_runLines;
    // Lines of the run as a whole, that the log of each of its phases starts with (a damaged
    // backup kept aside, say); StartRun empties them.
    std::vector<std::string> m_runNotes;
    // Added to the line of a row whose bitmap is missing and which has text after its fourth field:
    // what to do about a name holding an unquoted comma. The runs give it from the string table.
    std::string m_strCommaHint;
    CCopyCounts m_counts;               // of the current phase, like the run lines
    CCopyFailure m_firstFailure;        // of the current phase; no error while nothing failed
    std::vector<std::string> m_damaged; // of the current phase: the damaged backup files, in no set order
    CIconSet m_oldLookSet;
    CIconSet m_installedSet;
    CIconSet m_backupSet;
    // The threads every loop of copies of this context runs on.
    CCopyThreads m_copyThreads;
    // What the run may still wait for files that other programs hold for a moment.
    // Mutable: the log, written from a const context, waits within it too.
    mutable CHoldBudget m_holds;

private:
    std::mutex m_mutex; // the ticks, the counts, the first failure and the damaged files
};

} // namespace tessival
