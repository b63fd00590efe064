// Message boxes of the catalogue's texts, owned by the application's main window.
#pragma once

#include <windows.h>

#include <string>

namespace tessival {

// Caption 105 and text id, loaded afresh; returns the button pressed (IDYES is 6).
int ShowMessage(UINT id, UINT style);
// A composed text with caption.
int ShowMessage(const std::string& text, const std::string& caption, UINT style);

} // namespace tessival
