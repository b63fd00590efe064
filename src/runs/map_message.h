// The text of box 118: text 118, then a line that names the map's failing line and the reason.
#pragma once

#include <string>

#include "map/icon_id_map.h"

namespace tessival {

// Text 118, and on a second line the reason with the failing line's number (the reason for a map
// that cannot be opened names no line); text 118 alone when nothing failed.
std::string MapFailureText(const CMapLoadResult& result);

} // namespace tessival
