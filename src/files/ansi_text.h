// Character-wise scanning of ANSI (Shift-JIS) byte strings: a trail byte never counts as ASCII.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tessival {

// Which bytes start a double-byte character in a code page.
struct CLeadByteTable {
    std::array<bool, 256> m_bLead{};
    bool IsLead(unsigned char b) const { return m_bLead[b]; }
};

// The system's ANSI code page, as Windows reports it.
const CLeadByteTable& SystemLeadBytes();
// Code page 932 (Shift-JIS), from its definition; used where no Windows is at hand.
const CLeadByteTable& Cp932LeadBytes();

// Offset of the last character of s (s.size() when s is empty). A lead byte at the very end,
// with no trail byte after it, is a character of its own.
std::size_t LastCharStart(std::string_view s, const CLeadByteTable& lead);

// True when the last character of s is the single-byte character c.
bool EndsWithChar(std::string_view s, char c, const CLeadByteTable& lead);

// True when some character of s is one of the single-byte characters in set.
bool ContainsAnyChar(std::string_view s, std::string_view set, const CLeadByteTable& lead);

} // namespace tessival
