// Installations to run the real program on: generated bitmaps in both sizes and looks, an icon ID
// map in Shift-JIS and the registry values. The end-to-end tests and the demo share it.
#pragma once

#include <string>
#include <vector>

namespace tessival::test {

enum class IconLook { Old, New };

// A 24-bit BMP of size x size pixels. Each picture number gives its own glyph and colour; the
// old look is a grey bevelled button with a thin dark glyph, the new look a flat coloured tile
// with a bold white one, so the two are told apart at a glance.
std::string MakeIconBitmap(int picture, IconLook look, int size);

struct CMapRow {
    std::string oldId;
    std::string oldName;
    std::string newId; // as written in the map, before padding
    std::string newName;
};

// The map file's bytes: a header line, then one line per row, each ending in CR LF.
std::string IconMapBytes(const std::vector<CMapRow>& rows);
// A new ID as the tool pads it: one "0" in front of an ID shorter than five bytes.
std::string PaddedId(const std::string& newId);

struct CInstallation {
    std::string programFolder; // no trailing separator
    std::string drawingFolder; // no trailing separator
    std::string version = "5.0";
    std::vector<CMapRow> rows;
    // Old IDs whose old-look bitmaps are not written: rows the switch reports as missing.
    std::vector<std::string> missingOldIds;
    // Installed bitmaps that no row names; a restore puts them back like any other.
    std::vector<std::string> extraNewIds;

    // Writes KELO\ICON16 and KELO\ICON24 (old look), the Drawing folder's ICON16 and ICON24 (new
    // look) and IconIDMap.csv. Picture i belongs to row i in both looks.
    void WriteFiles() const;
    // The installation's values in HKEY_LOCAL_MACHINE (32-bit view, as the tool reads them).
    void WriteRegistry() const;

    std::string OldLookFolder(int size) const;   // program folder\KELO\ICON16 or ICON24
    std::string InstalledFolder(int size) const; // Drawing folder\ICON16 or ICON24
    std::string BackupFolder(int size) const;    // program folder\KELO2\v<version>_ICON16 ...
};

// About three dozen rows with Japanese names, all new IDs shorter than five bytes but a few.
std::vector<CMapRow> DemoRows();

} // namespace tessival::test
