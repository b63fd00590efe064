// Trailing separators of paths, found as whole characters of the ANSI code page.
#pragma once

#include <string>

#include "win/ansi_text.h"

namespace tessival {

// path ending in one backslash, unless it is a drive root such as C:\ .
std::string AddTrailingSeparator(const std::string& path);
std::string AddTrailingSeparator(const std::string& path, const CLeadByteTable& lead);

// path without its final backslash, unless it is a drive root.
std::string StripTrailingSeparator(const std::string& path);
std::string StripTrailingSeparator(const std::string& path, const CLeadByteTable& lead);

} // namespace tessival
