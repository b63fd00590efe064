// The program folder and the existence probe, from the Windows file system.
#include <windows.h>

#include <vector>

#include "files/path_utils.h"

namespace tessival {

std::string GetProgramFolder() {
    // A long program path must never be cut short, or the tool's files land elsewhere.
    std::vector<char> buffer(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) break;
        buffer.resize(buffer.size() * 2);
    }
    const std::string_view name(buffer.data(), length);
    const CLeadByteTable& lead = SystemLeadBytes();
    std::size_t cut = std::string_view::npos;
    for (std::size_t i = 0; i < name.size();) {
        const bool dbcs = lead.IsLead(static_cast<unsigned char>(name[i])) && i + 1 < name.size();
        if (!dbcs && name[i] == '\\') cut = i;
        i += dbcs ? 2 : 1;
    }
    if (cut == std::string_view::npos) return {};
    return std::string(name.substr(0, cut + 1));
}

bool PathExists(const std::string& path) {
    // Not _stat: the C runtime refuses any path whose last byte is 0x5C, which wrongly reports
    // folders such as C:\機能 (trail byte 5C) as missing.
    return GetFileAttributesA(StripTrailingSeparator(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace tessival
