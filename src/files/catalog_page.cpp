// Writing the catalogue of every bitmap.
#include "files/catalog_page.h"

#include <map>
#include <utility>

#include "files/comparison_table.h"
#include "win/ansi_text.h"
#include "win/code_page.h"
#include "win/file_find.h"
#include "win/link_check.h"
#include "win/path.h"
#include "win/text_file.h"

namespace tessival {

namespace {

constexpr char kPageOpen[] = "<HTML><CENTER><TABLE border=\"3\">\n";
constexpr char kPageClose[] = "</TABLE></CENTER></HTML>\n";

// The bitmaps of one set by ID (the name without ".bmp", which the map names): the path of each
// size's file, empty where that size has none. Sorted as the file names compare.
using CBitmapsById = std::map<std::string, std::pair<std::string, std::string>>;

bool IsBitmapName(const std::string& name) {
    return name.size() > 4 && FoldFileName(name.substr(name.size() - 4)) == ".BMP";
}

CBitmapsById BitmapsOf(const CIconSet& set) {
    CBitmapsById bitmaps;
    for (int s = 0; s < 2; ++s) {
        const std::string& folder = s == 0 ? set.m_strIcon16Folder : set.m_strIcon24Folder;
        if (folder.empty()) continue;
        CFileEnumerator files(folder);
        for (std::string name; files.Next(name);) {
            if (!IsBitmapName(name)) continue;
            auto& paths = bitmaps[name.substr(0, name.size() - 4)];
            (s == 0 ? paths.first : paths.second) = files.Folder() + name;
        }
    }
    return bitmaps;
}

void AppendImageOrBlank(std::string& row, const std::string& path) {
    if (path.empty())
        row += "<TD></TD>";
    else
        CIconTableWriter::AppendImageCell(row, path);
}

// One section: its title over the three cells, then one row per ID: 16, 24, ID.
void WriteSection(CTextFileWriter& file, const char* title, const CBitmapsById& bitmaps) {
    file.Write(std::string("<TR><TD align=\"center\" colspan=\"3\" bgcolor=\"#dfdfdf\">") + title + "</TD></TR>\n");
    std::string row;
    for (const auto& [id, paths] : bitmaps) {
        row = "<TR>";
        AppendImageOrBlank(row, paths.first);
        AppendImageOrBlank(row, paths.second);
        CIconTableWriter::AppendCell(row, id);
        row += "</TR>\n";
        file.Write(row);
    }
}

} // namespace

bool WriteIconCatalog(const std::string& programFolder, const CIconSet& installed, const CIconSet& oldLook,
                      CHoldBudget* holds, CCatalogCounts& counts) {
    const CBitmapsById installedBitmaps = BitmapsOf(installed);
    const CBitmapsById oldLookBitmaps = BitmapsOf(oldLook);
    counts.m_nInstalled = installedBitmaps.size();
    counts.m_nOldLook = oldLookBitmaps.size();
    const std::string path = programFolder + kIconCatalogFile;
    if (!IsLinkFreeBelow(programFolder, path)) return false;
    CTextFileWriter file;
    if (!file.Create(path, holds)) return false;
    file.Write(kPageOpen);
    WriteSection(file, "KELOⅡアイコン（新ID）", installedBitmaps);
    WriteSection(file, "KELOアイコン（旧ID）", oldLookBitmaps);
    file.Write(kPageClose);
    return file.Close();
}

} // namespace tessival
