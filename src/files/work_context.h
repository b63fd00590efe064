// The state and file operations of a run: records, run lines, the three icon sets, the program
// folder and the progress indicator. The main dialog owns one; tests build their own.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "files/file_copy.h"
#include "files/icon_map.h"
#include "files/icon_set.h"
#include "files/progress.h"

namespace tessival {

// What the copies of one phase came to: bitmaps copied, not found, and copies that failed.
struct CCopyCounts {
    std::size_t m_nCopied = 0;
    std::size_t m_nMissing = 0;
    std::size_t m_nFailed = 0;
};

class CWorkContext {
public:
    // programFolder ends in a backslash (GetProgramFolder() in the program, a temporary folder in
    // tests). The three sets read the installation from the registry here.
    CWorkContext(std::string programFolder, IProgressIndicator& progress);

    // Locates the sets with kinds 1, 2 and 3, in that order (creates KELO2 when missing).
    void LocateSets();

    // Folder copy: with an empty target, the number of plain files in source; otherwise 0 when
    // every file was copied, -1 when a copy failed (one run line per failed copy).
    int CopyFolder(const std::string& sourceFolder, const std::string& targetFolder);
    // Copies over an existing file (read-only, hidden and system targets included) or, as target
    // allows, creates it; ticks once, success or not. A missing file (kExisting only) is not a
    // copy: it neither ticks nor counts.
    CopyEnd CopyOneFile(const std::string& from, const std::string& to, CopyTarget target = CopyTarget::kExistingOrNew);
    void AddRunLine(const std::string& line);
    // Each copy phase starts here: no run lines, nothing counted.
    void StartPhase();
    // Copies each record's old-look bitmap over its installed bitmap; missing ones are flagged.
    bool CopyMapped(const std::string& sourceFolder, const std::string& targetFolder);
    // Writes the run lines to Tessival.log; an empty list leaves the file as it was. True when
    // the file was written.
    bool WriteRunLog();
    // Reads IconIDMap.csv, in Shift-JIS, UTF-8 or UTF-16, into m_records; false when it cannot
    // be opened or a line is refused, with the line and the reason in *result.
    bool LoadIconMap(CMapLoadResult* result = nullptr);

    // The backup (backup.cpp). Takes it for each size whose backup folder is not there yet,
    // staged and renamed into place, with the progress range over the files it copies; false
    // when a copy failed, and then no backup folder is left behind by it.
    bool TakeBackup();
    // Copies into the backup the installed bitmaps it lacks, before a switch overwrites them.
    bool CompleteBackup();
    // True when neither backup folder, nor its staged folder, nor a folder on their paths below
    // the program folder (KELO2) is a link: the tool runs elevated from a folder its user can
    // write to. Both backup steps refuse to write anything otherwise.
    bool IsBackupLinkFree() const;
    // Takes a complete backup found elsewhere (FindRecordedBackup) as this folder's own, the
    // same way as TakeBackup; the found one is only read.
    bool AdoptBackup(const CIconSet& found);

    // Where the originals are kept (originals.cpp): the record in the registry, per version.
    // The complete backup of this version in the folder the record names, when this folder has
    // none and the record names another folder that holds one.
    bool FindRecordedBackup(CIconSet& found) const;
    // This folder's backup, or one that FindRecordedBackup finds.
    bool UsableBackupExists() const;
    // Records whether the installation is switched, with this folder's KELO2 as the one that
    // holds its backup. A record that cannot be written adds a run line and gives false.
    bool WriteSwitchRecord(bool switched);
    // The record of this version says the installation is switched.
    bool RecordSaysSwitched() const;
    // More than half of the mapped bitmaps that exist in both sets are byte-equal to their old look.
    bool LooksSwitched() const;

    std::string m_strProgramFolder;
    IProgressIndicator& m_progress;
    CRecordList m_records;
    std::vector<std::string> m_runLines;
    CCopyCounts m_counts; // of the current phase, like the run lines
    CIconSet m_oldLookSet;
    CIconSet m_installedSet;
    CIconSet m_backupSet;

private:
    std::mutex m_tickMutex;
    CCopyThreads m_copyThreads;
};

} // namespace tessival
