// The message catalogue: texts by number. The numbers double as run results.
#pragma once

#include <windows.h>

#include <string>

#include "resource.h"

namespace tessival {

// Text id of the string table, as CP932 bytes; empty when there is none.
std::string LoadText(UINT id);

} // namespace tessival
