// The message catalogue: texts by number. The numbers double as run results.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

#include "resource.h"

namespace tessival {

// Text id of the string table, as CP932 bytes; empty when there is none.
std::string LoadText(UINT id);
// Text id with "%1", "%2", ... replaced by args in order. "%" and digits are never trail bytes, so
// the marks are found by bytes.
std::string FormatText(UINT id, std::initializer_list<std::string> args);
// Text id as UTF-16, whatever the system's code page, with every "%1" replaced by arg.
std::wstring FormatWideText(UINT id, const std::wstring& arg);

} // namespace tessival
