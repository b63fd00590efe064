// The system's code pages: its lead bytes and its conversions between Shift-JIS, UTF-8 and UTF-16.
// No Windows header here, so that the map reader's native fuzz build can give models of these.
#pragma once

#include <string>
#include <string_view>

#include "win/ansi_text.h"

namespace tessival {

// The code page every text, file and conversion of the tool is in.
inline constexpr unsigned kJapaneseCodePage = 932;
// The system's ANSI code page (GetACP).
unsigned SystemCodePage();

// The system's ANSI code page, as Windows reports it.
const CLeadByteTable& SystemLeadBytes();
// A name or path as the file system compares names: ASCII letters in one case, by the system's
// DBCS rules.
inline std::string FoldFileName(std::string_view name) {
    return FoldAsciiCase(name, SystemLeadBytes());
}
// The order of FoldFileName(a) and FoldFileName(b), with no folded copy made: negative, 0 or
// positive. Tables of many names sort and search by it.
inline int CompareFileNames(std::string_view a, std::string_view b) {
    return CompareFoldedAscii(a, b, SystemLeadBytes());
}

// bytes of codePage as UTF-16, by the system's MultiByteToWideChar. Without MB_ERR_INVALID_CHARS
// an ill-formed sequence becomes U+FFFD. False when the system converts nothing (text is then empty).
bool ToUtf16(unsigned codePage, std::string_view bytes, std::u16string& text);
// The same as wchar_t text, as COM and the wide Win32 calls take it.
std::wstring ToWide(unsigned codePage, std::string_view bytes);

// UTF-8 -> UTF-16; an ill-formed sequence becomes U+FFFD (which 932 cannot hold, so it fails the
// map's line).
void Utf8ToUtf16(std::string_view utf8, std::u16string& text);
// UTF-16 -> code page 932 with no best fit and no default character: false when some character
// has no Shift-JIS form of its own.
bool Utf16ToCp932(std::u16string_view text, std::string& cp932);

} // namespace tessival
