// The comparison table "IconTable.html": each switched icon's installed old look beside the
// saved new-generation bitmap of the backup, with both IDs and names.
#pragma once

#include <string>

#include "files/icon_sets.h"
#include "map/icon_id_map.h"
#include "win/hold_waits.h"

namespace tessival {

inline constexpr char kIconTableFile[] = "IconTable.html";

// A short-lived object of a switch run. It owns only its paths; the records and the sets stay
// the work context's and are never changed here.
class CIconTableWriter {
public:
    // programFolder ends in a backslash, like CWorkContext::m_strProgramFolder.
    explicit CIconTableWriter(std::string programFolder);
    virtual ~CIconTableWriter() = default;

    // Sets m_strPath and writes the table: rows for the records that are not missing, linking
    // the 16-pixel bitmaps of the installed and the backup set. False when the file cannot be
    // opened (then an older table stays as it was), when a write fails (for example a full
    // disk), or when the records or sets were not given.
    bool WriteTable();
    // Hands m_strPath to the shell to open with the program registered for it; does not wait
    // for that program and reports nothing, so always true.
    bool OpenTable();

    // Appends one table cell to row. Text and path are HTML-escaped (& < > "); every other
    // byte, Shift-JIS included, is kept as held.
    static void AppendCell(std::string& row, const std::string& text);
    static void AppendImageCell(std::string& row, const std::string& path);

    std::string m_strPath; // empty until WriteTable
    const CRecordList* m_pRecords = nullptr;
    const CIconSet* m_pInstalledSet = nullptr;
    const CIconSet* m_pBackupSet = nullptr;
    // A table held open by another program for a moment is waited for within this budget.
    CHoldBudget* m_pHolds = nullptr;
    std::string m_strProgramFolder;
};

// Appends text to out with & < > " as character references, for the tool's HTML pages.
void AppendHtmlEscaped(std::string& out, const std::string& text);

} // namespace tessival
