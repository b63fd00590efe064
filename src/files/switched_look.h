// Whether the installation already shows the old look, read only: by the record of what this
// folder's tool wrote, or, with no record (an older version's switch), by the bytes of the map's pairs.
#pragma once

#include "files/work_context.h"

namespace tessival {

// More than half of the mapped bitmaps that exist in both sets are byte-equal to their old look.
bool LooksSwitched(const CWorkContext& work);
// True when this folder's record names a bitmap that is still installed as the tool wrote it (or
// one whose copy was cut off): evidence that the installation is switched.
bool WrittenStillInstalled(const CWorkContext& work);

} // namespace tessival
