// Finding reparse points on the tool's own paths below the program folder.
#include "win/link_check.h"

#include "win/code_page.h"
#include "win/path.h"

namespace tessival {

bool IsReparseAttribute(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string FindLinkBelow(const std::string& folder, const std::string& path, const CAttributeReader& attributesOf) {
    const CLeadByteTable& lead = SystemLeadBytes();
    const std::string base = AddTrailingSeparator(folder, lead);
    const std::string target = StripTrailingSeparator(path, lead);
    // The comparison is byte-wise: both paths are built from the same program folder.
    if (target.size() <= base.size() || target.compare(0, base.size(), base) != 0) return path;
    for (std::size_t i = base.size(); i < target.size();) {
        const std::size_t next = NextCharStart(target, i, lead);
        if (next == i + 1 && target[i] == '\\') {
            const std::string part = target.substr(0, i);
            if (IsReparseAttribute(attributesOf(part))) return part;
        }
        i = next;
    }
    if (IsReparseAttribute(attributesOf(target))) return target;
    return {};
}

bool IsLinkFreeBelow(const std::string& folder, const std::string& path) {
    return FindLinkBelow(folder, path, [](const std::string& p) { return GetFileAttributesA(p.c_str()); }).empty();
}

} // namespace tessival
