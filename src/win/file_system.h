// The file system's facts about paths: the program's folder, whether a path exists, and the
// removal of a folder of plain files.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "win/hold_waits.h"

namespace tessival {

// Folder of the running program, ending in a backslash; empty when it cannot be had.
std::string GetProgramFolder();

// True when a file or folder exists at path (a trailing separator is ignored).
bool PathExists(const std::string& path);

// Removes a folder of plain files, read-only ones too (copies keep the source's attributes).
void RemoveFileFolder(const std::string& folder);

// Renames a file or folder and makes the new name durable before it returns: MoveFileExA with
// MOVEFILE_WRITE_THROUGH, then the folder that holds it flushed (where the system lets a folder
// be flushed; Wine turns it into an fsync of the folder). flags may add MOVEFILE_REPLACE_EXISTING.
// A rename refused by a hold is tried again within holds. The Windows error, or ERROR_SUCCESS.
DWORD MoveDurably(const std::string& from, const std::string& to, DWORD flags, CHoldBudget* holds);

// Flushes a folder's entries to the disk; false where the system refuses it (it is best effort:
// on NTFS the journal keeps them).
bool FlushFolder(const std::string& folder);

// The whole file, read with every sharing allowed so that no other program is disturbed; nothing
// when it is not there or cannot be read.
std::optional<std::string> ReadWholeShared(const std::string& path);

} // namespace tessival
