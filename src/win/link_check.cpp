// Finding links on the tool's own paths below the program folder.
#include "win/link_check.h"

#include "win/code_page.h"
#include "win/handles.h"
#include "win/path.h"

namespace tessival {

bool IsLinkAttribute(DWORD attributes, DWORD reparseTag) {
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    // No reparse point has tag 0: it is one whose tag could not be read (Wine shows a Unix
    // symbolic link to a folder so), and taken for a link.
    return reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag);
}

CPathAttributes ReadPathAttributes(const std::string& path) {
    CPathAttributes result;
    result.m_nAttributes = GetFileAttributesA(path.c_str());
    if (result.m_nAttributes == INVALID_FILE_ATTRIBUTES || !(result.m_nAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return result;
    // The folder entry of the reparse point itself, never of what a link points to.
    WIN32_FIND_DATAA entry{};
    const CUniqueFind find(FindFirstFileA(path.c_str(), &entry));
    if (find && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) result.m_nReparseTag = entry.dwReserved0;
    return result;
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
            if (IsLinkAttribute(attributesOf(part))) return part;
        }
        i = next;
    }
    if (IsLinkAttribute(attributesOf(target))) return target;
    return {};
}

bool IsLinkFreeBelow(const std::string& folder, const std::string& path) {
    return FindLinkBelow(folder, path, ReadPathAttributes).empty();
}

} // namespace tessival
