// Time in tests: a fine clock, exact short sleeps, and bounded waits for a condition.
#pragma once

#include <windows.h>

#include <functional>

namespace tessival::test {

// Milliseconds since an arbitrary start, with sub-millisecond resolution.
double NowMs();
// Sleeps until NowMs() reaches deadline, spinning for the last stretch so short waits are exact.
void SleepUntilMs(double deadline);
// Polls condition every pollMs until it holds or timeoutMs has passed; false on the timeout.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 15000, DWORD pollMs = 20);

} // namespace tessival::test
