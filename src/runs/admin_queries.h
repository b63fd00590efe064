// What an administrator asks of a seat from a script, with no window: /status (where it stands,
// changing nothing), /verify (the backup read whole against its list, writing only the log) and
// /catalog (a page of every bitmap for the map's author, writing only that page).
#pragma once

#include <windows.h>

#include <string>

#include "files/seat_status.h"

namespace tessival {

// The facts /status reports, gathered read only; its exit code is StatusCodeOf.
struct CSeatStatus {
    bool m_bInstallation = false;
    std::string m_strVersion, m_strDrawingFolder;
    enum class Record { kNone, kSwitched, kNotSwitched } m_record = Record::kNone;
    bool m_bMapRead = false;
    std::string m_strMapFailure; // the reason a map could not be read, as box 118's second line
    CTargetCounts m_targets;
    enum class Backup { kNone, kWhole, kUnlisted, kDamaged } m_backup = Backup::kNone;
    std::string m_strBackupFolder; // its ICON16 folder; the ICON24 one beside it
    std::size_t m_nBackupDamaged = 0;
    // Why no file could be asked: a folder name with a character the ANSI code page lacks.
    std::string m_strFolderName;
};

// Gathers the status of the seat whose tool is in programFolder (ending in a backslash).
// Opens nothing for writing, creates nothing, and writes no record.
CSeatStatus AskSeatStatus(const std::string& programFolder);
DWORD StatusCodeOf(const CSeatStatus& status);
// The report: the Japanese lines, then one line of ASCII key=value pairs for scripts, each line
// ended by "\n"; stamp as Stamp() gives it.
std::string StatusReport(const CSeatStatus& status, DWORD code, const std::string& stamp);

// /verify: checks the backup of this version whole, writes Tessival.log (each bad file, then the
// summary) and returns the exit code; the log's lines go into report as well.
DWORD RunVerify(const std::string& programFolder, std::string& report);

// /catalog: writes IconCatalog.html and returns the exit code; report says what it holds.
DWORD RunCatalog(const std::string& programFolder, std::string& report);

} // namespace tessival
