// Waiting out a moment's hold: a virus scanner or the search indexer opens a new or changed file
// for a moment, and a copy, a rename or an open that meets it is tried again after a wait.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

namespace tessival {

// The bounds. A scanner's hold lasts tens to a few hundred milliseconds; the waits grow from
// 20 ms and double up to 400 ms, so one file waits at most about 2.2 s in eight tries (robocopy
// waits 30 s per try by default, npm's graceful-fs retries a rename for up to 60 s: a user watching
// a bar needs far less). A run waits at most 20 s in all, so a folder of files held for good
// fails in seconds, not in minutes: once the run's budget is spent, a hold fails at once.
inline constexpr DWORD kFirstHoldWaitMs = 20;
inline constexpr DWORD kLongestHoldWaitMs = 400;
inline constexpr DWORD kFileHoldBudgetMs = 2200;
inline constexpr DWORD kRunHoldBudgetMs = 20000;

// The waits a run may still spend, shared by its threads.
class CHoldBudget {
public:
    explicit CHoldBudget(DWORD budgetMs = kRunHoldBudgetMs) : m_nLeftMs(static_cast<long>(budgetMs)) {}
    void Reset(DWORD budgetMs = kRunHoldBudgetMs) { m_nLeftMs = static_cast<long>(budgetMs); }
    // Takes up to ms from the budget; the part granted (0 once it is spent).
    DWORD Take(DWORD ms);

private:
    std::atomic<long> m_nLeftMs;
};

// The waits of one file's operation: after each refusal, Retry says whether to try again, and
// waits first. Only a hold is waited for: a sharing or lock violation, or a denied access to a
// file that is not read-only (Windows refuses a file another program is about to delete, or a
// folder with files open in it, that way); a read-only file refuses for good.
class CHoldWaits {
public:
    // No budget: nothing is waited for, and every refusal is final.
    explicit CHoldWaits(CHoldBudget* budget) : m_pBudget(budget) {}
    // error is the refused call's; path the file it was refused on.
    bool Retry(DWORD error, const std::string& path);

private:
    CHoldBudget* m_pBudget;
    DWORD m_nWaitedMs = 0;
    DWORD m_nNextMs = kFirstHoldWaitMs;
};

// True for the errors a hold gives.
bool IsHoldError(DWORD error, const std::string& path);

} // namespace tessival
