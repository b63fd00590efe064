// Trailing separators, compared as whole characters of the ANSI code page.
#include "win/path.h"

#include "win/code_page.h"

namespace tessival {

namespace {

// The last character is a real backslash and the one before it a colon, as in C:\ .
bool IsDriveRoot(const std::string& path, const CLeadByteTable& lead) {
    if (!EndsWithChar(path, '\\', lead)) return false;
    return EndsWithChar(std::string_view(path).substr(0, path.size() - 1), ':', lead);
}

} // namespace

std::string AddTrailingSeparator(const std::string& path, const CLeadByteTable& lead) {
    if (IsDriveRoot(path, lead) || EndsWithChar(path, '\\', lead)) return path;
    return path + '\\';
}

std::string StripTrailingSeparator(const std::string& path, const CLeadByteTable& lead) {
    if (IsDriveRoot(path, lead) || !EndsWithChar(path, '\\', lead)) return path;
    return path.substr(0, path.size() - 1);
}

std::string AddTrailingSeparator(const std::string& path) {
    return AddTrailingSeparator(path, SystemLeadBytes());
}

std::string StripTrailingSeparator(const std::string& path) {
    return StripTrailingSeparator(path, SystemLeadBytes());
}

} // namespace tessival
