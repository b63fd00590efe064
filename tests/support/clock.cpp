// The tests' clock.
#include "support/clock.h"

#include <thread>

namespace tessival::test {

// Turns the performance counter into milliseconds and builds both waits on it, so a deadline must
// be derived from NowMs().
double NowMs() {
    static const double perMs = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / perMs;
}

void SleepUntilMs(double deadline) {
    for (;;) {
        const double left = deadline - NowMs();
        if (left <= 0) return;
        // Sleep may overrun, so it aims 2 ms short: with 10.5 left it sleeps 8, then measures
        // again and yields through the last 3.
        if (left > 3)
            Sleep(static_cast<DWORD>(left - 2));
        else
            std::this_thread::yield();
    }
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, DWORD pollMs) {
    const double end = NowMs() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (NowMs() > end) return false;
        Sleep(pollMs);
    }
}

} // namespace tessival::test
