// Character-wise scanning of ANSI byte strings.
#include "files/ansi_text.h"

namespace tessival {

const CLeadByteTable& Cp932LeadBytes() {
    static const CLeadByteTable table = [] {
        CLeadByteTable t;
        for (int b = 0x81; b <= 0x9F; ++b) t.m_bLead[b] = true;
        for (int b = 0xE0; b <= 0xFC; ++b) t.m_bLead[b] = true;
        return t;
    }();
    return table;
}

std::size_t LastCharStart(std::string_view s, const CLeadByteTable& lead) {
    std::size_t start = s.size();
    for (std::size_t i = 0; i < s.size();) {
        start = i;
        const bool dbcs = lead.IsLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size();
        i += dbcs ? 2 : 1;
    }
    return start;
}

bool EndsWithChar(std::string_view s, char c, const CLeadByteTable& lead) {
    if (s.empty()) return false;
    const std::size_t last = LastCharStart(s, lead);
    return last == s.size() - 1 && s[last] == c;
}

bool ContainsAnyChar(std::string_view s, std::string_view set, const CLeadByteTable& lead) {
    for (std::size_t i = 0; i < s.size();) {
        const bool dbcs = lead.IsLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size();
        // The sets are a few bytes; a loop of our own spares a library call per byte.
        if (!dbcs)
            for (char c : set)
                if (s[i] == c) return true;
        i += dbcs ? 2 : 1;
    }
    return false;
}

} // namespace tessival
