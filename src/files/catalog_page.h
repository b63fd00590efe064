// The catalogue "IconCatalog.html", the page a map's author works from: the map's rows, each old
// look beside the bitmap it replaces with both names, switched targets marked; then the installed
// bitmaps and the old looks that no row names, in ID order, in both sizes.
#pragma once

#include <cstddef>
#include <string>

#include "files/work_context.h"

namespace tessival {

inline constexpr char kIconCatalogFile[] = "IconCatalog.html";

struct CCatalogCounts {
    std::size_t m_nInstalled = 0;        // IDs with a bitmap in the installed ICON16 or ICON24
    std::size_t m_nOldLook = 0;          // IDs with a bitmap in KELO\ICON16 or KELO\ICON24
    std::size_t m_nRows = 0;             // the map's rows
    std::size_t m_nSwitchedRows = 0;     // of them, rows whose target holds what the tool wrote, in some size
    std::size_t m_nUnnamedInstalled = 0; // installed IDs that no row's new ID names
    std::size_t m_nUnnamedOldLook = 0;   // old-look IDs that no row's old ID names
};

// A path (ANSI code page bytes, drive or UNC) as a file URL that every browser loads, whatever the
// page's charset: the path in UTF-8, every byte but ASCII letters, digits, "-._~" and the
// separators percent-encoded, for example C:\ツール\a b.bmp -> file:///C:/%E3%83%84%E3%83%BC%E3%83%AB/a%20b.bmp
// and \\server\share\x.bmp -> file://server/share/x.bmp.
std::string FileUrl(const std::string& path);

// Writes work.m_strProgramFolder + IconCatalog.html from work.m_records (none when the map could
// not be read) and the bitmaps of the installed and old-look sets. A target is marked switched
// where the record of what the tool wrote says it holds the tool's bytes; where the record cannot
// say (none, or an earlier version's backup), where it holds the row's old look. A switched
// target's original is shown from the backup. Only reads, but for the page. A page that is a
// link, or below one, is refused, and one held open is waited for within work.m_holds, as the
// comparison table is. False when it could not be written whole; counts says what it lists.
bool WriteIconCatalog(CWorkContext& work, CCatalogCounts& counts);

} // namespace tessival
