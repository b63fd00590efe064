// The encodings a map may be saved in, and the step that turns each into the Shift-JIS bytes the
// map parser reads. Detection and line bookkeeping are pure; the character conversions are the
// system's (map_encoding_win.cpp), so that no table of our own decides what 932 can hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessival {

enum MapEncoding : int {
    MAP_ENCODING_BYTES = 0, // read byte for byte, as Shift-JIS
    MAP_ENCODING_UTF8_BOM,  // EF BB BF, as Excel's "CSV UTF-8" writes it
    MAP_ENCODING_UTF8,      // no BOM, as Notepad writes it
    MAP_ENCODING_UTF16LE,   // FF FE
    MAP_ENCODING_UTF16BE,   // FE FF
};

// A file without a BOM is taken as UTF-8 only when the whole of it is well-formed UTF-8 and
// holds at least one multi-byte sequence. Shift-JIS text practically never is: its kana start
// with 82 or 83, which UTF-8 allows only inside a sequence, and many kanji have a trail byte
// below 80, which never continues one.
MapEncoding DetectMapEncoding(std::string_view bytes);
// Well-formed by the Unicode definition: shortest form, no surrogates, nothing above U+10FFFF.
bool IsWellFormedUtf8(std::string_view bytes);

// The system's conversions. Utf8ToUtf16 turns an ill-formed sequence into U+FFFD (which 932
// cannot hold, so it fails the line). Utf16ToCp932 allows no best fit and no default character:
// false when some character has no Shift-JIS form of its own.
void Utf8ToUtf16(std::string_view utf8, std::u16string& text);
bool Utf16ToCp932(std::u16string_view text, std::string& cp932);

// The text of a map in encoding (not MAP_ENCODING_BYTES), without its BOM, up to its first
// Ctrl-Z, in code page 932. Returns false when a line holds a character 932 cannot hold: sjis
// then holds the lines before that one, and *failedLine is its 1-based number (the header is 1).
bool ConvertMapText(std::string_view bytes, MapEncoding encoding, std::string& sjis, std::size_t* failedLine);

} // namespace tessival
