// The computer's name and its local time.
#include "win/host.h"

#include <cstdio>
#include <cstdlib>

namespace tessival {

namespace {

LONGLONG Ticks(const FILETIME& time) {
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

} // namespace

std::string Iso8601LocalTime(const FILETIME& utc) {
    SYSTEMTIME utcParts{}, local{};
    FILETIME localTime{}, utcMs{};
    // The offset in force at that moment, daylight saving time included; both times to the
    // millisecond, so that their difference is whole minutes.
    if (!FileTimeToSystemTime(&utc, &utcParts) || !SystemTimeToTzSpecificLocalTime(nullptr, &utcParts, &local) ||
        !SystemTimeToFileTime(&local, &localTime) || !SystemTimeToFileTime(&utcParts, &utcMs))
        return "?";
    const long minutes = static_cast<long>((Ticks(localTime) - Ticks(utcMs)) / (60LL * 10000000LL));
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u%c%02ld:%02ld", local.wYear, local.wMonth,
                  local.wDay, local.wHour, local.wMinute, local.wSecond, minutes < 0 ? '-' : '+',
                  std::labs(minutes) / 60, std::labs(minutes) % 60);
    return text;
}

std::string Iso8601LocalNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return Iso8601LocalTime(now);
}

std::string ComputerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size) || size == 0) return "?";
    return std::string(name, size);
}

} // namespace tessival
