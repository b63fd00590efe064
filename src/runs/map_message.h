// The text of box 118: text 118, then a line that names the map's failing line and the reason.
#pragma once

#include <string>

#include "files/icon_map.h"

namespace tessival {

// Text 118 alone for a map that was loaded (no reason to give).
std::string MapFailureText(const CMapLoadResult& result);

} // namespace tessival
