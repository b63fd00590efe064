// Loading the icon ID map "IconIDMap.csv" from the program folder.
#pragma once

#include "files/work_context.h"
#include "map/icon_id_map.h"

namespace tessival {

// Reads IconIDMap.csv, in Shift-JIS, UTF-8 or UTF-16, into work.m_records; false when it cannot
// be opened or a line is refused, with the line and the reason in *result.
bool LoadIconMap(CWorkContext& work, CMapLoadResult* result = nullptr);

} // namespace tessival
