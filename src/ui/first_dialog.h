// The dialog of the tool that another copy already shows: found and brought to the front, as a
// second start of a Windows tool shows the first one's window.
#pragma once

#include <windows.h>

namespace tessival {

// Brings the main dialog of another running copy of the tool to the front (its box, when one is
// up), waiting up to waitMs for it to appear: a copy started a moment earlier may not show it yet.
// False when no such dialog came.
bool BringFirstDialogForward(DWORD waitMs);

} // namespace tessival
