// Refusing writes that would follow a link out of the program folder. The tool runs elevated
// from a folder its user can write to; a junction or symbolic link planted there in place of
// KELO2, a backup folder, the log or the table would make it write wherever the link points.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tessival {

// Reads one path's attributes; GetFileAttributesA in the program.
using CAttributeReader = std::function<DWORD(const std::string& path)>;

// True when attributes mark a reparse point (junction, symbolic link, mount point). A missing
// path (INVALID_FILE_ATTRIBUTES) is none.
bool IsReparseAttribute(DWORD attributes);

// The first of path and the folders on it below folder (nearest folder first) that is a
// reparse point; folder itself is not looked at. Empty when there is none. A path that does
// not lie below folder is returned whole: it is refused, as a link would be. folder ends in a
// backslash, like the program folder; separators are found by the system's DBCS rules.
std::string FindLinkBelow(const std::string& folder, const std::string& path, const CAttributeReader& attributesOf);
// FindLinkBelow with the file system's attributes: true when no link is found.
bool IsLinkFreeBelow(const std::string& folder, const std::string& path);

} // namespace tessival
