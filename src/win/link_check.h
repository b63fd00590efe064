// Refusing writes that would follow a link out of the program folder. The tool runs elevated
// from a folder its user can write to; a junction or symbolic link planted there in place of
// KELO2, a backup folder, the log or the table would make it write wherever the link points.
// Only links are refused: a OneDrive folder's cloud placeholders, deduplicated files and
// WOF-compressed files are reparse points too, and are ordinary files and folders to the tool.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tessival {

// A path's attributes, and its reparse tag where the attributes mark a reparse point.
struct CPathAttributes {
    DWORD m_nAttributes = INVALID_FILE_ATTRIBUTES; // INVALID_FILE_ATTRIBUTES: the path is missing
    DWORD m_nReparseTag = 0;                       // 0: none, or it could not be read
};

// Reads one path's attributes; ReadPathAttributes in the program.
using CAttributeReader = std::function<CPathAttributes(const std::string& path)>;

// True when attributes and tag mark a link: a reparse point whose tag is a name surrogate
// (symbolic link, junction, mount point), or whose tag could not be read. A missing path is none.
bool IsLinkAttribute(DWORD attributes, DWORD reparseTag);
inline bool IsLinkAttribute(const CPathAttributes& path) {
    return IsLinkAttribute(path.m_nAttributes, path.m_nReparseTag);
}

// The attributes from GetFileAttributesA; a reparse point's tag from its folder entry
// (FindFirstFileA's dwReserved0), read only for a reparse point.
CPathAttributes ReadPathAttributes(const std::string& path);

// The first of path and the folders on it below folder (nearest folder first) that is a
// link; folder itself is not looked at. Empty when there is none. A path that does not lie
// below folder is returned whole: it is refused, as a link would be. folder ends in a
// backslash, like the program folder; separators are found by the system's DBCS rules.
std::string FindLinkBelow(const std::string& folder, const std::string& path, const CAttributeReader& attributesOf);
// FindLinkBelow with the file system's attributes: true when no link is found.
bool IsLinkFreeBelow(const std::string& folder, const std::string& path);

} // namespace tessival
