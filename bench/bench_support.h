// What the benchmark measures with: a clock, series of rounds, the bare file loops the tool is
// held against, Wine's xcopy, the real program driven through its window, and a probe that asks
// the dialog for an answer and reads the program's working set while a run goes on.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/driver.h"
#include "support/clock.h"
#include "win/handles.h"

namespace tessival::bench {

using test::NowMs;

// One value per round.
class CSeries {
public:
    void Add(double value) { m_values.push_back(value); }
    bool Empty() const { return m_values.empty(); }
    double Median() const;
    double Min() const;
    double Max() const;
    const std::vector<double>& Values() const { return m_values; }

private:
    std::vector<double> m_values;
};

// Per round: a / b, for two series measured in the same rounds.
CSeries Ratios(const CSeries& a, const CSeries& b);

using CCopyPairs = std::vector<std::pair<std::string, std::string>>;

// Names of the plain files in a folder, in the order the file system gives them.
std::vector<std::string> FolderFiles(const std::string& folder);
// from\name -> to\name for every plain file of from.
CCopyPairs FolderPairs(const std::string& from, const std::string& to);

// CopyFileA over each pair and nothing else. Milliseconds; throws when a copy fails.
double BareCopyMs(const CCopyPairs& pairs);
// How a loop of the copy's own calls ends each target.
enum class BareTarget {
    kOverwrite, // opened as it is and written over, as the switch and the restore do
    kCreate,    // created, as the backup does into its new folders
};
enum class BareFlush {
    kNone,         // nothing: the bytes reach the disk at the system's leisure
    kEachFile,     // FlushFileBuffers before each close, as the backup does
    kWriteThrough, // the target opened with FILE_FLAG_WRITE_THROUGH, no flush call
};
struct CBareCalls {
    BareTarget target = BareTarget::kOverwrite;
    BareFlush flush = BareFlush::kNone;
    unsigned threads = 1;
    // The reads of the switch's proof: each existing target read whole through the handle that
    // writes it (opened without write sharing); where it does not hold the source's bytes yet (an
    // original), the backup copy this gives for the target read whole too. None: no reads.
    std::function<std::string(const std::string& target)> proofCopy;
};
// The copy's own calls over each pair, and nothing around them: the source opened with the tool's
// share modes, its time and bytes read, the target opened (or created), written, its end moved
// when the source is shorter, its time set, both closed; under Wine the fewest requests to the
// server a copy can make. On threads threads, taking the pairs in order. Milliseconds; throws
// when a copy fails.
double BareCallsMs(const CCopyPairs& pairs, const CBareCalls& how);
// FlushFileBuffers on the volume handle (\\.\X:) of the drive that holds path. Milliseconds;
// *outcome says whether the open and the flush worked, or which failed with what error.
double VolumeFlushMs(const std::string& path, std::string* outcome);

// Wine's xcopy /Y of each folder pair, one process per pair as a user would type it.
double XcopyMs(const std::vector<std::pair<std::string, std::string>>& folders);

// GNU cp from the Linux side, of each folder pair (cp -rfT, keeping the modification times): the
// native floor of the same copies on the same disk. Milliseconds, timed inside the shell; throws
// when a copy fails. result is a Windows path for the time to come back through.
double NativeCopyMs(const std::vector<std::pair<std::string, std::string>>& folders, const std::string& result);

// Microseconds per call of the operations a run is made of besides its copies, on the fixture's
// files: what the tool's time is made of beyond the limit.
struct CUnitCosts {
    double probeUs = 0;         // GetFileAttributesA of an existing file
    double entryUs = 0;         // one entry of a folder enumeration
    double setAttributesUs = 0; // SetFileAttributesA to normal
};
// files are existing files (a few thousand are used); folder is one to enumerate.
CUnitCosts MeasureUnitCosts(const std::vector<std::string>& files, const std::string& folder);

// Ends the benchmark, with a line that names the step it was in, once a step has run longer than
// its limit: a hang anywhere, in a program's window or in Wine, ends in a failure that says
// where, before the caller's own time limit kills the run without a word.
class CWatchdog {
public:
    explicit CWatchdog(double limitMs);
    ~CWatchdog();
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

    void Step(const std::string& name);

private:
    void Run();

    const double m_limitMs;
    std::mutex m_mutex;
    std::string m_strStep;
    double m_startMs;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// The string of the given ID as the program itself holds it, read from its file.
std::string ProgramText(const std::string& exe, UINT id);

// Renames a folder into trash (a fresh name there): a rename is one operation, deleting tens
// of thousands of files through Wine is not. The benchmark's script empties trash afterwards.
void MoveToTrash(const std::string& folder, const std::string& trash);

// Every 50 ms: the time the dialog takes to answer WM_NULL, and the program's working set.
class CDialogProbe {
public:
    CDialogProbe(HWND dialog, HANDLE process);
    ~CDialogProbe() { Stop(); }
    CDialogProbe(const CDialogProbe&) = delete;
    CDialogProbe& operator=(const CDialogProbe&) = delete;

    void Stop();
    double WorstAnswerMs() const { return m_worstMs; }
    // When the worst answer was asked, in ms since the probe started.
    double WorstAtMs() const { return m_worstAtMs; }
    // Working set growth between the samples taken at two fractions of the probe's time, in
    // bytes: what the program adds while it copies, once its map is loaded and before its table.
    double WorkingSetGrowth(double from, double to) const;

private:
    void Run();

    HWND m_hDialog;
    HANDLE m_hProcess;
    std::atomic<bool> m_bStop{false};
    double m_worstMs = 0;
    double m_worstAtMs = 0;
    std::vector<std::pair<double, std::size_t>> m_samples; // (ms since start, working set bytes)
    std::thread m_thread;
};

// The real program on one installation, from its start to its close.
class CToolSession {
public:
    // Starts exe and waits for its dialog; throws when it does not come.
    explicit CToolSession(const std::string& exe);
    ~CToolSession();

    test::CProgramRun& Run() { return *m_run; }
    HANDLE Process() const { return m_hProcess.get(); }
    // Clicks an enabled button; returns the time of the click (NowMs).
    double Click(int button);
    // Waits for the box that ends the run. Throws when none came or its text is not expected.
    test::COwnedWindow WaitForBox(const std::string& expected);
    // Both: the milliseconds from the click to the box, and the box. The probe, if any, is
    // stopped as soon as the box is there.
    std::pair<double, test::COwnedWindow> ClickUntilBox(int button, const std::string& expected,
                                                        CDialogProbe* probe = nullptr);
    // Peak working set of the program so far, in bytes.
    std::size_t PeakWorkingSet() const;
    // Answers a box and waits for the buttons to come back, for the next click.
    void Answer(const test::COwnedWindow& box, int answer);
    // Answers a box, waits for the buttons to come back and closes the program.
    void Finish(const test::COwnedWindow& box, int answer);

private:
    std::unique_ptr<test::CProgramRun> m_run;
    CUniqueHandle m_hProcess;
};

} // namespace tessival::bench
