// Writing the catalogue for the map's author.
#include "files/catalog_page.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/backup_verify.h"
#include "files/comparison_table.h"
#include "files/installed_kinds.h"
#include "win/code_page.h"
#include "win/file_find.h"
#include "win/file_system.h"
#include "win/handles.h"
#include "win/link_check.h"
#include "win/path.h"
#include "win/text_file.h"

namespace tessival {

namespace {

// The page says its charset: its names are Shift-JIS bytes, as the map holds them.
constexpr char kPageOpen[] = "<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n"
                             "<TITLE>アイコンの一覧（IconCatalog.html）</TITLE>\n"
                             "<STYLE>body{font-family:sans-serif}td,th{padding:2px 6px}th{background:#dfdfdf}"
                             "tr.sw td,td.sw{background:#ffe9a8}td.none{color:#999;font-size:small}"
                             "td.grid{text-align:center;vertical-align:top}img{vertical-align:middle}</STYLE>\n"
                             "</HEAD><BODY>\n";
constexpr char kPageClose[] = "</BODY></HTML>\n";
// The unnamed bitmaps stand this many to a line.
constexpr std::size_t kGridColumns = 8;
constexpr char kSwitchedMark[] = "切り替え済み";

bool IsBitmapName(const std::string& name) {
    return name.size() > 4 && FoldFileName(name.substr(name.size() - 4)) == ".BMP";
}

// One ID of a folder pair: the ID as its files spell it, and each size's file name and path
// (empty where that size has none). The names are kept whole: a path is never cut at a byte 5C,
// which many Shift-JIS characters end in.
struct CBitmapPair {
    std::string m_strId;
    std::array<std::string, 2> m_names;
    std::array<std::string, 2> m_paths;
};
// By the ID as the file system compares names.
using CBitmapsById = std::unordered_map<std::string, CBitmapPair>;

CBitmapsById BitmapsOf(const CIconSet& set) {
    CBitmapsById bitmaps;
    for (int s = 0; s < 2; ++s) {
        const std::string& folder = s == 0 ? set.m_strIcon16Folder : set.m_strIcon24Folder;
        if (folder.empty()) continue;
        CFileEnumerator files(folder);
        for (std::string name; files.Next(name);) {
            if (!IsBitmapName(name)) continue;
            const std::string id = name.substr(0, name.size() - 4);
            CBitmapPair& pair = bitmaps[FoldFileName(id)];
            if (pair.m_strId.empty()) pair.m_strId = id;
            pair.m_names[s] = name;
            pair.m_paths[s] = files.Folder() + name;
        }
    }
    return bitmaps;
}

bool IsDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// IDs made of digits by their number (01000 beside 1000, 999 before 1000), the rest after them as
// the file system compares names.
bool IdLess(const std::string& a, const std::string& b) {
    const bool da = IsDigits(a), db = IsDigits(b);
    if (da != db) return da;
    if (da) {
        const std::string_view va = std::string_view(a).substr(std::min(a.find_first_not_of('0'), a.size()));
        const std::string_view vb = std::string_view(b).substr(std::min(b.find_first_not_of('0'), b.size()));
        if (va.size() != vb.size()) return va.size() < vb.size();
        if (va != vb) return va < vb;
        return a < b;
    }
    const std::string fa = FoldFileName(a), fb = FoldFileName(b);
    return fa != fb ? fa < fb : a < b;
}

// The bitmaps of bitmaps that no ID of named holds, in ID order.
std::vector<const CBitmapPair*> Unnamed(const CBitmapsById& bitmaps, const std::unordered_set<std::string>& named) {
    std::vector<const CBitmapPair*> unnamed;
    for (const auto& [folded, pair] : bitmaps)
        if (!named.count(folded)) unnamed.push_back(&pair);
    std::sort(unnamed.begin(), unnamed.end(),
              [](const CBitmapPair* a, const CBitmapPair* b) { return IdLess(a->m_strId, b->m_strId); });
    return unnamed;
}

// Which installed bitmaps hold what the tool wrote, from the record of what it wrote where this
// folder keeps one (read only), and else from the bytes of a row's old look.
class CSwitchedTargets {
public:
    explicit CSwitchedTargets(CWorkContext& work) {
        const bool ownBackup =
            PathExists(work.m_backupSet.m_strIcon16Folder) || PathExists(work.m_backupSet.m_strIcon24Folder);
        CInstallationState state;
        if (!ownBackup || !PathExists(WrittenRecordPath(work.m_backupSet)) || !ClassifyInstallation(work, state))
            return;
        for (std::size_t s = 0; s < 2; ++s)
            for (const CInstalledFile& file : state.m_files[s])
                m_kinds[s].emplace(FoldFileName(file.m_strName), file.m_kind);
        m_bByRecord = true;
    }

    // The installed bitmap of size s (its name and path; empty when there is none), and the old look
    // a row puts there (empty for a bitmap no row names).
    bool Switched(std::size_t s, const std::string& name, const std::string& installedPath,
                  const std::string& oldLookPath) const {
        if (installedPath.empty()) return false;
        if (m_bByRecord) {
            const auto kind = m_kinds[s].find(FoldFileName(name));
            if (kind != m_kinds[s].end() && kind->second != InstalledKind::kUnknownChanged)
                return kind->second == InstalledKind::kToolsOwn || kind->second == InstalledKind::kHalfWritten;
        }
        if (oldLookPath.empty()) return false;
        const std::optional<std::string> installed = ReadWholeShared(installedPath);
        return installed && installed == ReadWholeShared(oldLookPath);
    }

private:
    bool m_bByRecord = false;
    std::array<std::unordered_map<std::string, InstalledKind>, 2> m_kinds;
};

void AppendHeader(std::string& out, const char* text, int columns = 1) {
    out += columns > 1 ? "<TH colspan=\"" + std::to_string(columns) + "\">" : std::string("<TH>");
    out += text;
    out += "</TH>";
}

// An image cell, or a grey "none" where the file is not there.
void AppendImageOrNone(std::string& row, const std::string& path) {
    if (path.empty()) {
        row += "<TD class=\"none\">なし</TD>";
        return;
    }
    row += "<TD><IMG src=\"" + FileUrl(path) + "\"></TD>";
}

// What a switched target replaced: the backup's copy of it, where there is one.
std::string OriginalOf(const std::string& backupFolder, const std::string& name) {
    if (backupFolder.empty()) return {};
    const std::string copy = AddTrailingSeparator(backupFolder) + name;
    return PathExists(copy) ? copy : std::string();
}

} // namespace

std::string FileUrl(const std::string& path) {
    std::string utf8;
    const std::wstring wide = ToWide(CP_ACP, path);
    if (!wide.empty()) {
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        utf8.resize(n > 0 ? n : 0);
        if (n > 0)
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr,
                                nullptr);
    }
    // A UNC path names its server after "file://"; a drive path has an empty host.
    const bool unc = utf8.size() > 1 && utf8[0] == '\\' && utf8[1] == '\\';
    std::string url = unc ? "file:" : "file:///";
    for (const char c : utf8) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (c == '\\') {
            url += '/';
        } else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' || c == '.' ||
                   c == '_' || c == '~' || c == '/' || c == ':') {
            url += c;
        } else {
            constexpr char kHex[] = "0123456789ABCDEF";
            url += '%';
            url += kHex[b >> 4];
            url += kHex[b & 0x0F];
        }
    }
    return url;
}

bool WriteIconCatalog(CWorkContext& work, CCatalogCounts& counts) {
    const CBitmapsById installed = BitmapsOf(work.m_installedSet);
    const CBitmapsById oldLook = BitmapsOf(work.m_oldLookSet);
    counts = {};
    counts.m_nInstalled = installed.size();
    counts.m_nOldLook = oldLook.size();
    counts.m_nRows = work.m_records.size();
    const CSwitchedTargets switched(work);
    // The originals of switched targets: the backup a restore would take, also one that the registry
    // record names in the folder the tool was moved from.
    const CIconSet backup = BackupToCheck(work);
    const std::array<std::string, 2> backupFolders = {backup.m_strIcon16Folder, backup.m_strIcon24Folder};
    const std::string path = work.m_strProgramFolder + kIconCatalogFile;
    if (!IsLinkFreeBelow(work.m_strProgramFolder, path)) return false;
    CTextFileWriter file;
    if (!file.Create(path, &work.m_holds)) return false;
    file.Write(kPageOpen);

    // The map's rows in its order: the old look beside the bitmap it replaces.
    std::unordered_set<std::string> namedNew, namedOld;
    std::string out =
        "<H2>対応表（IconIDMap.csv）の行</"
        "H2>\n<P>対応表の行の順に、KELOアイコンと、それが置き換えるKELOⅡアイコンを並べています。"
        "色の付いた行と欄は切り替え済みで、KELOⅡアイコンはバックアップにある元のアイコンを表示しています。"
        "「なし」はビットマップがないことを示します。</P>\n<TABLE border=\"3\">\n<TR>";
    AppendHeader(out, "KELOアイコン（旧ID）", 4);
    AppendHeader(out, "置き換えるKELOⅡアイコン（新ID）", 4);
    AppendHeader(out, "状態");
    out += "</TR>\n<TR>";
    for (const char* text : {"16", "24", "旧ID", "旧名称", "16", "24", "新ID", "新名称", ""}) AppendHeader(out, text);
    out += "</TR>\n";
    file.Write(out);
    for (const auto& record : work.m_records) {
        const std::string oldKey = FoldFileName(record->m_strOldId), newKey = FoldFileName(record->m_strNewId);
        namedOld.insert(oldKey);
        namedNew.insert(newKey);
        const auto old = oldLook.find(oldKey);
        const auto target = installed.find(newKey);
        std::array<std::string, 2> oldPaths, targetPaths;
        std::array<bool, 2> sizeSwitched{false, false};
        for (std::size_t s = 0; s < 2; ++s) {
            if (old != oldLook.end()) oldPaths[s] = old->second.m_paths[s];
            if (target == installed.end()) continue;
            const std::string& name = target->second.m_names[s];
            targetPaths[s] = target->second.m_paths[s];
            sizeSwitched[s] = switched.Switched(s, name, targetPaths[s], oldPaths[s]);
            if (sizeSwitched[s]) targetPaths[s] = OriginalOf(backupFolders[s], name);
        }
        const bool any = sizeSwitched[0] || sizeSwitched[1];
        if (any) ++counts.m_nSwitchedRows;
        out = any ? "<TR class=\"sw\">" : "<TR>";
        AppendImageOrNone(out, oldPaths[0]);
        AppendImageOrNone(out, oldPaths[1]);
        CIconTableWriter::AppendCell(out, record->m_strOldId);
        CIconTableWriter::AppendCell(out, record->m_strOldName);
        AppendImageOrNone(out, targetPaths[0]);
        AppendImageOrNone(out, targetPaths[1]);
        CIconTableWriter::AppendCell(out, record->m_strNewId);
        CIconTableWriter::AppendCell(out, record->m_strNewName);
        std::string state;
        if (any) {
            state = kSwitchedMark;
            if (!sizeSwitched[0]) state += "（24のみ）";
            if (!sizeSwitched[1]) state += "（16のみ）";
        }
        CIconTableWriter::AppendCell(out, state);
        out += "</TR>\n";
        file.Write(out);
    }
    file.Write("</TABLE>\n");

    // What no row names yet, for the rows still to write: a grid, each cell both sizes and the ID.
    const auto writeGrid = [&](const char* title, const std::vector<const CBitmapPair*>& bitmaps, bool installedSide) {
        file.Write(std::string("<H2>") + title + "（" + std::to_string(bitmaps.size()) + "件）</H2>\n");
        if (bitmaps.empty()) return;
        file.Write("<TABLE border=\"1\">\n");
        for (std::size_t i = 0; i < bitmaps.size(); i += kGridColumns) {
            out = "<TR>";
            for (std::size_t k = i; k < std::min(i + kGridColumns, bitmaps.size()); ++k) {
                const CBitmapPair& pair = *bitmaps[k];
                std::array<std::string, 2> shown = pair.m_paths;
                bool marked = false;
                for (std::size_t s = 0; s < 2 && installedSide; ++s) {
                    if (!switched.Switched(s, pair.m_names[s], pair.m_paths[s], {})) continue;
                    marked = true;
                    shown[s] = OriginalOf(backupFolders[s], pair.m_names[s]);
                }
                out += marked ? "<TD class=\"grid sw\">" : "<TD class=\"grid\">";
                for (std::size_t s = 0; s < 2; ++s) {
                    if (s == 1) out += ' ';
                    out += shown[s].empty() ? "<SPAN class=\"none\">なし</SPAN>"
                                            : "<IMG src=\"" + FileUrl(shown[s]) + "\">";
                }
                out += "<BR>";
                AppendHtmlEscaped(out, pair.m_strId);
                if (marked) out += std::string("<BR>") + kSwitchedMark;
                out += "</TD>";
            }
            file.Write(out + "</TR>\n");
        }
        file.Write("</TABLE>\n");
    };
    const std::vector<const CBitmapPair*> unnamedInstalled = Unnamed(installed, namedNew);
    const std::vector<const CBitmapPair*> unnamedOldLook = Unnamed(oldLook, namedOld);
    counts.m_nUnnamedInstalled = unnamedInstalled.size();
    counts.m_nUnnamedOldLook = unnamedOldLook.size();
    writeGrid("対応表にないKELOⅡアイコン（新ID）", unnamedInstalled, true);
    writeGrid("対応表にないKELOアイコン（旧ID）", unnamedOldLook, false);
    file.Write(kPageClose);
    return file.Close();
}

} // namespace tessival
