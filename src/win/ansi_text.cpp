// Character-wise scanning of ANSI byte strings.
#include "win/ansi_text.h"

namespace tessival {

namespace {

// Offset of the last character of s (s.size() when s is empty).
std::size_t LastCharStart(std::string_view s, const CLeadByteTable& lead) {
    std::size_t start = s.size();
    for (std::size_t i = 0; i < s.size(); i = NextCharStart(s, i, lead)) start = i;
    return start;
}

} // namespace

const CLeadByteTable& Cp932LeadBytes() {
    static const CLeadByteTable table = [] {
        CLeadByteTable t;
        for (int b = 0x81; b <= 0x9F; ++b) t.m_bLead[b] = true;
        for (int b = 0xE0; b <= 0xFC; ++b) t.m_bLead[b] = true;
        return t;
    }();
    return table;
}

bool EndsWithChar(std::string_view s, char c, const CLeadByteTable& lead) {
    if (s.empty()) return false;
    const std::size_t last = LastCharStart(s, lead);
    return last == s.size() - 1 && s[last] == c;
}

bool ContainsAnyChar(std::string_view s, std::string_view set, const CLeadByteTable& lead) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t next = NextCharStart(s, i, lead);
        // The sets are a few bytes; a loop of our own spares a library call per byte.
        if (next == i + 1)
            for (char c : set)
                if (s[i] == c) return true;
        i = next;
    }
    return false;
}

std::size_t FindLastChar(std::string_view s, char c, const CLeadByteTable& lead) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t next = NextCharStart(s, i, lead);
        if (next == i + 1 && s[i] == c) found = i;
        i = next;
    }
    return found;
}

std::string FoldAsciiCase(std::string_view s, const CLeadByteTable& lead) {
    std::string folded(s);
    for (std::size_t i = 0; i < folded.size();) {
        const std::size_t next = NextCharStart(folded, i, lead);
        if (next == i + 1) folded[i] = FoldAsciiCase(folded[i]);
        i = next;
    }
    return folded;
}

int CompareFoldedAscii(std::string_view a, std::string_view b, const CLeadByteTable& lead) {
    // Each side's next character start: a byte between is a trail byte, never folded.
    std::size_t nextA = 0, nextB = 0;
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        char ca = a[i], cb = b[i];
        if (i == nextA) {
            nextA = NextCharStart(a, i, lead);
            if (nextA == i + 1) ca = FoldAsciiCase(ca);
        }
        if (i == nextB) {
            nextB = NextCharStart(b, i, lead);
            if (nextB == i + 1) cb = FoldAsciiCase(cb);
        }
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

} // namespace tessival
