// Path helpers: the program folder, trailing separators and an existence probe.
#pragma once

#include <string>

#include "files/ansi_text.h"

namespace tessival {

// Folder of the running program, ending in a backslash; empty when it cannot be had.
std::string GetProgramFolder();

// path ending in one backslash, unless it is a drive root such as C:\ .
std::string AddTrailingSeparator(const std::string& path);
std::string AddTrailingSeparator(const std::string& path, const CLeadByteTable& lead);

// path without its final backslash, unless it is a drive root.
std::string StripTrailingSeparator(const std::string& path);
std::string StripTrailingSeparator(const std::string& path, const CLeadByteTable& lead);

// True when a file or folder exists at path (a trailing separator is ignored).
bool PathExists(const std::string& path);

} // namespace tessival
