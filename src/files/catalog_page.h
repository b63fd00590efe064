// The catalogue "IconCatalog.html", for the map's author: every installed KELOⅡ bitmap and every
// old-look bitmap in KELO, each with its ID and both sizes side by side, in the comparison
// table's style, so that old and new IDs can be matched by eye.
#pragma once

#include <cstddef>
#include <string>

#include "files/installation.h"
#include "win/hold_waits.h"

namespace tessival {

inline constexpr char kIconCatalogFile[] = "IconCatalog.html";

struct CCatalogCounts {
    std::size_t m_nInstalled = 0; // IDs with a bitmap in the installed ICON16 or ICON24
    std::size_t m_nOldLook = 0;   // IDs with a bitmap in KELO\ICON16 or KELO\ICON24
};

// Writes programFolder + IconCatalog.html (programFolder ends in a backslash) from the bitmaps of
// both sets' folders; a set whose folders are empty or missing gives no rows. A page that is a
// link, or below one, is refused, and one held open is waited for within holds, as the
// comparison table is. False when it could not be written whole; counts says what it lists.
bool WriteIconCatalog(const std::string& programFolder, const CIconSet& installed, const CIconSet& oldLook,
                      CHoldBudget* holds, CCatalogCounts& counts);

} // namespace tessival
