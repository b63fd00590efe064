// The message catalogue: texts by number, and message boxes owned by the main dialog.
#pragma once

#include <windows.h>

#include <string>

#include "resource.h"

namespace tessival {

// Text id of the string table, as CP932 bytes; empty when there is none.
std::string LoadText(UINT id);

// The window that owns every message box: the application's main window, the main dialog.
void SetMessageOwner(HWND owner);
HWND GetMessageOwner();

// Caption 105 and text id, loaded afresh; returns the button pressed (IDYES is 6).
int ShowMessage(UINT id, UINT style);
int ShowMessage(UINT id, const std::string& caption, UINT style);
int ShowMessage(const std::string& text, const std::string& caption, UINT style);

} // namespace tessival
