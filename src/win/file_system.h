// The file system's facts about paths: the program's folder, whether a path exists, and the
// removal of a folder of plain files.
#pragma once

#include <string>

namespace tessival {

// Folder of the running program, ending in a backslash; empty when it cannot be had.
std::string GetProgramFolder();

// True when a file or folder exists at path (a trailing separator is ignored).
bool PathExists(const std::string& path);

// Removes a folder of plain files, read-only ones too (copies keep the source's attributes).
void RemoveFileFolder(const std::string& folder);

} // namespace tessival
