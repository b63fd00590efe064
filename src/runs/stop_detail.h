// The second line of a box that stops a run: the file a copy failed on, why, and what to do.
#pragma once

#include <windows.h>

#include <string>

#include "files/work_context.h"

namespace tessival {

// path as the user finds it: below the program folder or the Drawing folder, relative to it (for
// example ICON16\01001.bmp); any other path whole.
std::string ShownPath(const CWorkContext& work, const std::string& path);

// The cause of error on file, in the tool's words for the common errors, and in the system's text
// beside the number for the rest: what happened, to which file, and what to do.
std::string FileErrorCause(const CWorkContext& work, const std::string& file, DWORD error);
// The system's text for error in the ANSI code page, on one line; empty when it has none.
std::string SystemErrorText(DWORD error);

// For a run stopped with result (107, 108 or 112): the phase's first failure, named and explained
// from its Windows error, then what state the run left and what to do. Empty when no copy failure
// was recorded (a backup refused for a link, say) or for any other result.
std::string StopDetail(const CWorkContext& work, UINT result);

// The cause of error on file, in the tool's words for the common errors, and in the system's text
// beside the number for the rest: what happened, to which file, and what to do.
std::string FileErrorCause(const CWorkContext& work, const std::string& file, DWORD error);
// The system's text for error in the ANSI code page, on one line; empty when it has none.
std::string SystemErrorText(DWORD error);

// The second line of the box of a run that cannot start: the program folder's or the Drawing
// folder's name holds a character the ANSI code page lacks, so none of their files can be opened.
// Empty when both names are whole.
std::string FolderNameDetail(const CWorkContext& work);
// The second line of the box of a run that finds the installation switched with no backup of its
// version and a complete backup of another version in KELO2: KELOⅡ was updated in place while
// switched. Empty when there is no such backup.
std::string UpgradedDetail(const CWorkContext& work);

// For a run stopped with box 160 or 164: the first damaged backup file, how many more, and what
// to do. Empty when none was noted.
std::string DamagedDetail(const CWorkContext& work, UINT result);
// The log's line for one damaged backup file.
std::string DamagedLine(const CWorkContext& work, const std::string& path);

} // namespace tessival
