// The second line of a box that stops a run: the file a copy failed on, why, and what to do.
#pragma once

#include <windows.h>

#include <string>

#include "files/work_context.h"

namespace tessival {

// path as the user finds it: below the program folder or the Drawing folder, relative to it (for
// example ICON16\01001.bmp); any other path whole.
std::string ShownPath(const CWorkContext& work, const std::string& path);

// For a run stopped with result (107, 108 or 112): the phase's first failure, named and explained
// from its Windows error, then what state the run left and what to do. Empty when no copy failure
// was recorded (a backup refused for a link, say) or for any other result.
std::string StopDetail(const CWorkContext& work, UINT result);

// For a run stopped with box 160 or 164: the first damaged backup file, how many more, and what
// to do. Empty when none was noted.
std::string DamagedDetail(const CWorkContext& work, UINT result);
// The log's line for one damaged backup file.
std::string DamagedLine(const CWorkContext& work, const std::string& path);

} // namespace tessival
