// The system's lead-byte table, asked from Windows once.
#include <windows.h>

#include "files/ansi_text.h"

namespace tessival {

const CLeadByteTable& SystemLeadBytes() {
    static const CLeadByteTable table = [] {
        CLeadByteTable t;
        for (int b = 0; b < 256; ++b) t.m_bLead[b] = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(b)) != FALSE;
        return t;
    }();
    return table;
}

} // namespace tessival
