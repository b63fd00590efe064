// Writing and opening the comparison table.
#include "files/comparison_table.h"

#include <windows.h>
#include <shellapi.h>

#include <utility>

#include "win/desktop_shell.h"
#include "win/link_check.h"
#include "win/path.h"
#include "win/text_file.h"

namespace tessival {

namespace {
constexpr char kTableOpen[] = "<HTML><CENTER><TABLE border=\"3\">\n";
// "KELO icons" over cells 1 to 3 and "KELOⅡ icons" over cells 4 to 6; no line end after them,
// so the first data row (or the closing text) stands on the header's line.
constexpr char kHeaderOld[] = "<TR><TD align=\"center\" colspan=\"3\" bgcolor=\"#dfdfdf\">KELOアイコン</TD>";
constexpr char kHeaderNew[] = "<TD align=\"center\" colspan=\"3\" bgcolor=\"#dfdfdf\">KELOⅡアイコン</TD></TR>";
constexpr char kTableClose[] = "</TABLE></CENTER></HTML>\n";
constexpr char kOpenVerb[] = "open";

} // namespace

// Appends text to out with & < > " as character references. None of the four is a Shift-JIS
// trail byte, so escaping byte by byte never splits a double-byte character.
void AppendHtmlEscaped(std::string& out, const std::string& text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
            break;
        }
    }
}

CIconTableWriter::CIconTableWriter(std::string programFolder) : m_strProgramFolder(std::move(programFolder)) {}

void CIconTableWriter::AppendCell(std::string& row, const std::string& text) {
    row += "<TD>";
    AppendHtmlEscaped(row, text);
    row += "</TD>";
}

void CIconTableWriter::AppendImageCell(std::string& row, const std::string& path) {
    row += "<TD><IMG src=\"";
    AppendHtmlEscaped(row, path);
    row += "\"></TD>";
}

bool CIconTableWriter::WriteTable() {
    m_strPath = m_strProgramFolder + kIconTableFile;
    if (!m_pRecords || !m_pInstalledSet || !m_pBackupSet) return false;
    // A table that is a link is refused like one held open: the older one stays as it was.
    if (!IsLinkFreeBelow(m_strProgramFolder, m_strPath)) return false;
    CTextFileWriter file;
    if (!file.Create(m_strPath, m_pHolds)) return false;

    // Only 16-pixel images: the page shows each icon once.
    const std::string installed16 = AddTrailingSeparator(m_pInstalledSet->m_strIcon16Folder);
    const std::string backup16 = AddTrailingSeparator(m_pBackupSet->m_strIcon16Folder);
    file.Write(kTableOpen);
    file.Write(kHeaderOld);
    file.Write(kHeaderNew);
    std::string row;
    for (const auto& record : *m_pRecords) {
        if (record->m_bMissing) continue;
        row.clear();
        row += "<TR>";
        // The page links the bitmaps: after a restore the first column shows what is installed then.
        AppendImageCell(row, BitmapPath(installed16, record->m_strNewId));
        AppendCell(row, record->m_strOldId);
        AppendCell(row, record->m_strOldName);
        AppendImageCell(row, BitmapPath(backup16, record->m_strNewId));
        AppendCell(row, record->m_strNewId);
        AppendCell(row, record->m_strNewName);
        row += "</TR>\n";
        file.Write(row);
    }
    file.Write(kTableClose);
    return file.Close();
}

bool CIconTableWriter::OpenTable() {
    // Before WriteTable there is no page to name.
    if (m_strPath.empty()) return true;
    // An elevated tool must not start the browser elevated: the desktop's shell starts it as
    // the desktop's user. Where that shell does not answer, or the tool is not elevated, the
    // tool's own ShellExecute starts it as the tool's user.
    if (IsProcessElevated() && ShellExecuteFromDesktop(m_strPath, kOpenVerb)) return true;
    // The shell returns once the browser has been started; its result says nothing the run needs.
    ShellExecuteA(nullptr, kOpenVerb, m_strPath.c_str(), nullptr, nullptr, SW_SHOW);
    return true;
}

} // namespace tessival
