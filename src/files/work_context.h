// The state and file operations of a run: records, run lines, the three icon sets, the program
// folder and the progress indicator. The main dialog owns one; tests build their own.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "files/file_copy.h"
#include "files/icon_map.h"
#include "files/icon_set.h"
#include "files/progress.h"

namespace tessival {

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
    // allows, creates it; ticks once, success or not.
    bool CopyOneFile(const std::string& from, const std::string& to,
                     CopyTarget target = CopyTarget::kExistingOrNew);
    void AddRunLine(const std::string& line);
    // Copies each record's old-look bitmap over its installed bitmap; missing ones are flagged.
    bool CopyMapped(const std::string& sourceFolder, const std::string& targetFolder);
    // Writes the run lines to Tessival.log; an empty list leaves the file as it was.
    void WriteRunLog();
    // Reads IconIDMap.csv into m_records; false when it cannot be opened or a row is refused.
    bool LoadIconMap();

    std::string m_strProgramFolder;
    IProgressIndicator& m_progress;
    CRecordList m_records;
    std::vector<std::string> m_runLines;
    CIconSet m_oldLookSet;
    CIconSet m_installedSet;
    CIconSet m_backupSet;

private:
    std::mutex m_tickMutex;
    CCopyThreads m_copyThreads;
};

} // namespace tessival
