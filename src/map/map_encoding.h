// The encodings a map may be saved in, and the step that turns each into the Shift-JIS bytes the
// map parser reads. Detection and line bookkeeping are pure; the character conversions are the
// system's (win/code_page.h), so that no table of our own decides what 932 can hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "map/icon_id_map.h"

namespace tessival {

enum class MapEncoding : int {
    kBytes = 0, // read byte for byte, as Shift-JIS
    kUtf8Bom,   // EF BB BF, as Excel's "CSV UTF-8" writes it
    kUtf8,      // no BOM, as Notepad writes it
    kUtf16Le,   // FF FE
    kUtf16Be,   // FE FF
};

// A file without a BOM is taken as UTF-8 only when the whole of it is well-formed UTF-8 and
// holds at least one multi-byte sequence. Shift-JIS text practically never is: its kana start
// with 82 or 83, which UTF-8 allows only inside a sequence, and many kanji have a trail byte
// below 80, which never continues one.
MapEncoding DetectMapEncoding(std::string_view bytes);
// Well-formed by the Unicode definition: shortest form, no surrogates, nothing above U+10FFFF.
bool IsWellFormedUtf8(std::string_view bytes);

// The text of a map in encoding (not MapEncoding::kBytes), without its BOM, up to its first
// Ctrl-Z, in code page 932. Returns false when a line holds a character 932 cannot hold: sjis
// then holds the lines before that one, and *failedLine is its 1-based number (the header is 1).
bool ConvertMapText(std::string_view bytes, MapEncoding encoding, std::string& sjis, std::size_t* failedLine);

// The whole file in any encoding the map may be saved in -> records, as
// ParseIconMap does with the file's Shift-JIS form. The first failing line is reported: a line
// that 932 cannot hold fails only when every line before it was taken.
bool ParseIconMapFile(std::string_view fileBytes, CRecordList& records, const CLeadByteTable& lead,
                      CMapLoadResult* result = nullptr);

} // namespace tessival
