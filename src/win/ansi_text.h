// Character-wise scanning of ANSI (Shift-JIS) byte strings: a trail byte never counts as ASCII.
// Pure: no Windows header, so that the map parser built on it also builds natively for fuzzing.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tessival {

// Which bytes start a double-byte character in a code page.
struct CLeadByteTable {
    std::array<bool, 256> m_bLead{};
    bool IsLead(unsigned char b) const { return m_bLead[b]; }
};

// Code page 932 (Shift-JIS), from its definition; used where no Windows is at hand.
const CLeadByteTable& Cp932LeadBytes();

// Where the character after the one at i starts: a lead byte takes its trail byte with it, so a
// trail byte such as 0x5C (ソ 83 5C, 表 95 5C) is never read as a separator. A lead byte at the
// very end, with no trail byte after it, is a character of its own.
inline std::size_t NextCharStart(std::string_view s, std::size_t i, const CLeadByteTable& lead) {
    return i + (lead.IsLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1);
}

// True when the last character of s is the single-byte character c.
bool EndsWithChar(std::string_view s, char c, const CLeadByteTable& lead);

// True when some character of s is one of the single-byte characters in set.
bool ContainsAnyChar(std::string_view s, std::string_view set, const CLeadByteTable& lead);

// Offset of the last character of s that is the single-byte character c; npos when none is.
std::size_t FindLastChar(std::string_view s, char c, const CLeadByteTable& lead);

// An ASCII letter in upper case; every other byte as it is.
inline char FoldAsciiCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// s with its single-byte ASCII letters in upper case, as the file system compares names; the
// bytes of double-byte characters stay as they are.
std::string FoldAsciiCase(std::string_view s, const CLeadByteTable& lead);

// The order of FoldAsciiCase(a) and FoldAsciiCase(b) as strings compare (bytes unsigned, a prefix
// first): negative, 0 or positive. Folds as it goes, so that sorted tables of many names need
// keep no folded copy of each.
int CompareFoldedAscii(std::string_view a, std::string_view b, const CLeadByteTable& lead);

} // namespace tessival
