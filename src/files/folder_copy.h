// The folder copy: every plain file of one folder into another, on the copy threads.
#pragma once

#include <string>

#include "files/icon_sets.h"
#include "files/work_context.h"

namespace tessival {

// With an empty targetFolder, the number of plain files in sourceFolder; otherwise 0 when every
// file was copied, -1 when a copy failed (one run line "from -> to" per failed copy).
int CopyFolder(CWorkContext& work, const std::string& sourceFolder, const std::string& targetFolder);

} // namespace tessival
