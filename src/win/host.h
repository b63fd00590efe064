// This computer as a log collected from many names it: its name and its local time.
#pragma once

#include <windows.h>

#include <string>

namespace tessival {

// The local time of utc in ISO 8601 with its offset from UTC, for example
// "2026-12-19T23:07:02+09:00".
std::string Iso8601LocalTime(const FILETIME& utc);
// Now, the same way.
std::string Iso8601LocalNow();
// The computer's NetBIOS name; "?" when the system gives none.
std::string ComputerName();

} // namespace tessival
