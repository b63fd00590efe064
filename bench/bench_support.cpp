// The benchmark's measuring tools.
#include "bench_support.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "resource.h"
#include "support/test_folder.h"
#include "support/wine_paths.h"
#include "win/file_find.h"

namespace tessival::bench {

// Sorts a copy, because the stored order is the order of the rounds and Ratios pairs values by it.
// An odd count gives the middle value, so 3, 1, 2 gives v[1] = 2. An even count gives the mean of
// the middle two, so 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
double CSeries::Median() const {
    if (m_values.empty()) return 0;
    std::vector<double> v = m_values;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// An empty series gives 0, as in Median and Max. Only Empty() tells that from a measured zero.
double CSeries::Min() const {
    return m_values.empty() ? 0 : *std::min_element(m_values.begin(), m_values.end());
}
double CSeries::Max() const {
    return m_values.empty() ? 0 : *std::max_element(m_values.begin(), m_values.end());
}

// Stops at the end of the shorter series, so three rounds against two give two ratios. The divisor
// is not checked, so b must hold no zeros.
CSeries Ratios(const CSeries& a, const CSeries& b) {
    CSeries out;
    for (std::size_t i = 0; i < a.Values().size() && i < b.Values().size(); ++i) out.Add(a.Values()[i] / b.Values()[i]);
    return out;
}

std::vector<std::string> FolderFiles(const std::string& folder) {
    std::vector<std::string> names;
    CFileEnumerator files(folder);
    for (std::string name; files.Next(name);) names.push_back(name);
    return names;
}

CCopyPairs FolderPairs(const std::string& from, const std::string& to) {
    CCopyPairs pairs;
    for (const std::string& name : FolderFiles(from)) pairs.emplace_back(from + "\\" + name, to + "\\" + name);
    return pairs;
}

// A failed copy is counted and the loop goes on. The clock is read before the check, so building
// the error text is not timed.
double BareCopyMs(const CCopyPairs& pairs) {
    const double start = NowMs();
    std::size_t failed = 0;
    for (const auto& [from, to] : pairs) failed += CopyFileA(from.c_str(), to.c_str(), FALSE) ? 0 : 1;
    const double ms = NowMs() - start;
    if (failed) throw std::runtime_error(std::to_string(failed) + " bare copies failed, the first " + pairs[0].first);
    return ms;
}

namespace {

// Sharing delete on the source lets others rename or remove it while it is open for the copy. The
// target does not allow that.
constexpr DWORD kSourceShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kTargetShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool WriteWhole(HANDLE file, const std::string& bytes) {
    for (DWORD done = 0; done < bytes.size();) {
        DWORD wrote = 0;
        // WriteFile may take fewer bytes than asked, so the rest is offered again from done. A
        // call that succeeds but writes nothing counts as a failure, or the loop would never end.
        if (!WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size()) - done, &wrote, nullptr) || !wrote)
            return false;
        done += wrote;
    }
    return true;
}

// The rest of an open file, in the chunks the tool's copy reads.
bool ReadAll(HANDLE file, std::string& bytes) {
    constexpr DWORD kChunk = 64 * 1024;
    bytes.clear();
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + kChunk);
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + had, kChunk, &read, nullptr)) return false;
        bytes.resize(had + read);
        if (!read) return true;
    }
}

// A copying thread's buffers, kept from one copy to the next as the tool keeps its own. Not
// thread_local: mingw-w64 frees that storage as a thread ends before the strings in it are
// destroyed.
struct CBareBuffers {
    std::string bytes, held, copy;
};

// One copy, the calls in the order the tool's copy makes them; false when one failed.
bool BareCopy(const std::string& from, const std::string& to, const CBareCalls& how, CBareBuffers& buffers) {
    std::string& bytes = buffers.bytes;
    const CUniqueFile source(CreateFileA(from.c_str(), GENERIC_READ, kSourceShare, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source) return false;
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(source.get(), FileBasicInfo, &info, sizeof info)) return false;
    constexpr DWORD kChunk = 64 * 1024;
    bytes.clear();
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + kChunk);
        DWORD read = 0;
        if (!ReadFile(source.get(), bytes.data() + had, kChunk, &read, nullptr)) return false;
        bytes.resize(had + read);
        if (!read) break;
    }
    const DWORD flags = how.flush == BareFlush::kWriteThrough ? FILE_FLAG_WRITE_THROUGH : 0;
    const bool create = how.target == BareTarget::kCreate;
    const bool proof = how.proofCopy && !create;
    const CUniqueFile target(CreateFileA(
        to.c_str(), proof ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE, proof ? FILE_SHARE_READ : kTargetShare,
        nullptr, create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr));
    if (!target) return false;
    if (proof) {
        std::string& held = buffers.held;
        std::string& copy = buffers.copy;
        if (!ReadAll(target.get(), held)) return false;
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(target.get(), start, nullptr, FILE_BEGIN)) return false;
        const std::string backup = held == bytes ? std::string() : how.proofCopy(to);
        if (!backup.empty()) {
            const CUniqueFile file(CreateFileA(backup.c_str(), GENERIC_READ, kSourceShare, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
            if (!file || !ReadAll(file.get(), copy)) return false;
        }
    }
    LARGE_INTEGER size{};
    if (!create) {
        FILE_BASIC_INFO targetInfo{};
        if (!GetFileInformationByHandleEx(target.get(), FileBasicInfo, &targetInfo, sizeof targetInfo) ||
            !GetFileSizeEx(target.get(), &size))
            return false;
    }
    if (!WriteWhole(target.get(), bytes)) return false;
    if (static_cast<LONGLONG>(bytes.size()) < size.QuadPart && !SetEndOfFile(target.get())) return false;
    FILETIME lastWrite;
    lastWrite.dwLowDateTime = static_cast<DWORD>(info.LastWriteTime.QuadPart);
    lastWrite.dwHighDateTime = static_cast<DWORD>(info.LastWriteTime.QuadPart >> 32);
    if (!SetFileTime(target.get(), nullptr, nullptr, &lastWrite)) return false;
    return how.flush != BareFlush::kEachFile || FlushFileBuffers(target.get());
}

} // namespace

double BareCallsMs(const CCopyPairs& pairs, const CBareCalls& how) {
    std::atomic<std::size_t> next{0}, failed{0};
    const auto work = [&] {
        CBareBuffers buffers;
        for (std::size_t i; (i = next++) < pairs.size();)
            if (!BareCopy(pairs[i].first, pairs[i].second, how, buffers)) ++failed;
    };
    const double start = NowMs();
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < how.threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    const double ms = NowMs() - start;
    if (failed) throw std::runtime_error(std::to_string(failed) + " copies of the bare calls failed");
    return ms;
}

// The path must begin with a drive letter and a colon: C:\data gives \\.\C:. A failure goes into
// outcome instead of being thrown, and the time is returned either way.
double VolumeFlushMs(const std::string& path, std::string* outcome) {
    const std::string volume = "\\\\.\\" + path.substr(0, 2);
    const double start = NowMs();
    // FlushFileBuffers needs a handle with write access, hence GENERIC_WRITE although nothing is
    // written.
    const CUniqueFile handle(CreateFileA(volume.c_str(), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle)
        *outcome = "the open of " + volume + " failed, error " + std::to_string(GetLastError());
    else if (!FlushFileBuffers(handle.get()))
        *outcome = "the flush of " + volume + " failed, error " + std::to_string(GetLastError());
    else
        *outcome = "the flush of " + volume + " worked";
    return NowMs() - start;
}

double XcopyMs(const std::vector<std::pair<std::string, std::string>>& folders) {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    // Its list of copied names goes nowhere, as it would scroll by in a console.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // The handle must be inheritable, and CreateProcessA below must be told to inherit, or the
    // child could not use it as a standard handle.
    CUniqueFile nul(
        CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    if (!nul) throw std::runtime_error("cannot open NUL");
    const double start = NowMs();
    for (const auto& [from, to] : folders) {
        std::string command = std::string(system) + "\\xcopy.exe /Y " + from + "\\*.* " + to + "\\";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nul.get();
        startup.hStdOutput = nul.get();
        startup.hStdError = nul.get();
        PROCESS_INFORMATION info{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
            throw std::runtime_error("cannot start " + command);
        CloseHandle(info.hThread);
        CUniqueHandle process(info.hProcess);
        WaitForSingleObject(process.get(), INFINITE);
        // Starts as a failure, so an exit code that cannot be read does not pass for success.
        DWORD code = 1;
        GetExitCodeProcess(process.get(), &code);
        if (code != 0) throw std::runtime_error(command + " ended with " + std::to_string(code));
    }
    return NowMs() - start;
}

double NativeCopyMs(const std::vector<std::pair<std::string, std::string>>& folders, const std::string& result) {
    // Every command is joined with &&, so the first cp that fails ends the chain before a time is
    // written. Both clock readings are taken inside the shell, which keeps its start-up out of the
    // result.
    std::string script = "start=$(date +%s%N)";
    for (const auto& [from, to] : folders)
        script += " && cp -rfT --preserve=timestamps " + test::ShellQuote(test::UnixPathOf(from)) + " " +
                  test::ShellQuote(test::UnixPathOf(to));
    script += " && end=$(date +%s%N) && echo $((end - start)) > " + test::ShellQuote(test::UnixPathOf(result));
    // Removes a result left from before, so that it cannot be read as this run's time.
    DeleteFileA(result.c_str());
    if (!test::RunUnixShell(script, 20 * 60 * 1000)) throw std::runtime_error("cp from the Linux side failed");
    const std::optional<std::string> ns = test::ReadBytes(result);
    DeleteFileA(result.c_str());
    if (!ns || ns->empty()) throw std::runtime_error("cp from the Linux side left no time");
    // The shell leaves nanoseconds as text: 2500000000 becomes 2500 ms.
    return std::atof(ns->c_str()) / 1e6;
}

// Each cost is the time of a whole loop divided by its calls: 4000 probes in 20 ms give 20 * 1000
// / 4000 = 5 microseconds. Without files, all costs stay 0. The last loop really changes the
// files, whose attributes are left at normal.
CUnitCosts MeasureUnitCosts(const std::vector<std::string>& files, const std::string& folder) {
    CUnitCosts costs;
    const std::size_t n = std::min<std::size_t>(files.size(), 4000);
    if (n == 0) return costs;
    double start = NowMs();
    for (std::size_t i = 0; i < n; ++i) GetFileAttributesA(files[i].c_str());
    costs.probeUs = (NowMs() - start) * 1000 / static_cast<double>(n);

    start = NowMs();
    const std::size_t entries = FolderFiles(folder).size();
    costs.entryUs = entries ? (NowMs() - start) * 1000 / static_cast<double>(entries) : 0;

    start = NowMs();
    for (std::size_t i = 0; i < n; ++i) SetFileAttributesA(files[i].c_str(), FILE_ATTRIBUTE_NORMAL);
    costs.setAttributesUs = (NowMs() - start) * 1000 / static_cast<double>(n);

    return costs;
}

namespace {
// The program a tool session runs, for the watchdog to end with the benchmark.
std::atomic<DWORD> g_toolProcessId{0};
} // namespace

// The thread is the last member declared, so it starts when the mutex, the step and the start time
// that Run reads already exist.
CWatchdog::CWatchdog(double limitMs)
    : m_limitMs(limitMs), m_strStep("the start"), m_startMs(NowMs()), m_thread([this] { Run(); }) {}

// The join can take about 100 ms, since Run looks at the flag only between its sleeps.
CWatchdog::~CWatchdog() {
    m_bStop = true;
    m_thread.join();
}

// Restarts the clock, so the limit holds for each step and not for the whole benchmark. Name and
// time change under one lock, so Run cannot pair a new name with an old time.
void CWatchdog::Step(const std::string& name) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_strStep = name;
    m_startMs = NowMs();
}

void CWatchdog::Run() {
    while (!m_bStop) {
        Sleep(100);
        const std::lock_guard<std::mutex> lock(m_mutex);
        const double ms = NowMs() - m_startMs;
        if (ms <= m_limitMs) continue;
        std::fprintf(stderr, "bench: %s has not ended after %.0f s; the benchmark stops\n", m_strStep.c_str(),
                     ms / 1000);
        // TerminateProcess does not flush the C library's streams, so this must come first.
        std::fflush(stderr);
        // The program would go on writing into the fixture that the script removes.
        if (const DWORD id = g_toolProcessId) {
            if (HANDLE tool = OpenProcess(PROCESS_TERMINATE, FALSE, id)) TerminateProcess(tool, 3);
        }
        TerminateProcess(GetCurrentProcess(), 3);
    }
}

std::string ProgramText(const std::string& exe, UINT id) {
    // Mapped as data only: no code of the program runs and its imports are not loaded.
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) throw std::runtime_error("cannot read the resources of " + exe);
    char text[1024] = {};
    const int length = LoadStringA(module, id, text, sizeof text);
    FreeLibrary(module);
    if (length <= 0) throw std::runtime_error("no string " + std::to_string(id) + " in " + exe);
    return std::string(text, length);
}

// Names are the process ID and a counter, such as 1234-1, then 1234-2. A name already taken leads
// to the next number, and any other error is thrown.
void MoveToTrash(const std::string& folder, const std::string& trash) {
    static unsigned counter = 0;
    for (;;) {
        const std::string target =
            trash + "\\" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        if (MoveFileA(folder.c_str(), target.c_str())) return;
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot move " + folder + " away");
    }
}

CDialogProbe::CDialogProbe(HWND dialog, HANDLE process)
    : m_hDialog(dialog), m_hProcess(process), m_thread([this] { Run(); }) {}

// May be called more than once, as the destructor calls it again. The results are plain members
// that Run writes without a lock, so read them only after this has returned.
void CDialogProbe::Stop() {
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
}

void CDialogProbe::Run() {
    const double start = NowMs();
    double next = start;
    while (!m_bStop) {
        const double asked = NowMs();
        DWORD_PTR result = 0;
        const bool answered = SendMessageTimeoutA(m_hDialog, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
        // A call that fails or times out counts as the full 10000 ms.
        const double took = answered ? NowMs() - asked : 10000;
        if (took > m_worstMs) {
            m_worstMs = took;
            m_worstAtMs = asked - start;
        }
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(m_hProcess, &counters, sizeof counters))
            m_samples.emplace_back(asked - start, counters.WorkingSetSize);
        // Steps from the planned time and not from now, so delays do not add up. After an answer
        // that took 180 ms from the start, the next rounds follow without a pause until the plan
        // reaches 200, and then it sleeps about 20 ms.
        next += 50;
        const double wait = next - NowMs();
        if (wait > 0) Sleep(static_cast<DWORD>(wait));
    }
}

// Each fraction picks the first sample at or after that share of the time of the last one: 0.25 of
// 1000 ms picks the first from 250 ms on. Fractions must lie between 0 and 1, as above 1 no sample
// may match. A working set that shrank gives a negative result.
double CDialogProbe::WorkingSetGrowth(double from, double to) const {
    if (m_samples.size() < 2) return 0;
    const double span = m_samples.back().first;
    const auto at = [&](double fraction) {
        return std::find_if(m_samples.begin(), m_samples.end(),
                            [&](const auto& s) { return s.first >= span * fraction; })
            ->second;
    };
    return static_cast<double>(at(to)) - static_cast<double>(at(from));
}

CToolSession::CToolSession(const std::string& exe) : m_run(std::make_unique<test::CProgramRun>(exe)) {
    if (!m_run->WaitForDialog(60000)) throw std::runtime_error("no dialog from " + exe);
    m_hProcess.reset(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, m_run->ProcessId()));
    if (!m_hProcess) throw std::runtime_error("cannot watch the process of " + exe);
    // There is one such ID for the whole benchmark, so the watchdog knows only the session started
    // last.
    g_toolProcessId = m_run->ProcessId();
}

CToolSession::~CToolSession() {
    // Runs before the members are destroyed, so the watchdog no longer aims at an ID that the
    // system may give to another process.
    g_toolProcessId = 0;
}

double CToolSession::Click(int button) {
    if (!m_run->IsEnabled(button)) throw std::runtime_error("button " + std::to_string(button) + " is disabled");
    // Taken before the click, so the time the click itself needs is part of the run.
    const double click = NowMs();
    m_run->Click(button);
    return click;
}

test::COwnedWindow CToolSession::WaitForBox(const std::string& expected) {
    std::optional<test::COwnedWindow> box = m_run->WaitForOwned(test::kAppTitle, 30 * 60 * 1000);
    if (!box) throw std::runtime_error("no box came at the end of the run");
    if (box->text != expected) throw std::runtime_error("the run ended with the box \"" + box->text + "\"");
    return *box;
}

std::pair<double, test::COwnedWindow> CToolSession::ClickUntilBox(int button, const std::string& expected,
                                                                  CDialogProbe* probe) {
    const double click = Click(button);
    std::optional<test::COwnedWindow> box = m_run->WaitForOwned(test::kAppTitle, 30 * 60 * 1000);
    // Read before the probe is stopped, because that waits for its thread, which may be inside a
    // slow WM_NULL. The probe is stopped before the checks, so its samples end near the box even
    // when one of them throws.
    const double ms = NowMs() - click;
    if (probe) probe->Stop();
    if (!box) throw std::runtime_error("no box came at the end of the run");
    if (box->text != expected) throw std::runtime_error("the run ended with the box \"" + box->text + "\"");
    return {ms, *box};
}

std::size_t CToolSession::PeakWorkingSet() const {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(m_hProcess.get(), &counters, sizeof counters))
        throw std::runtime_error("cannot read the program's memory counters");
    return counters.PeakWorkingSetSize;
}

void CToolSession::Answer(const test::COwnedWindow& box, int answer) {
    if (!m_run->Answer(box, answer)) throw std::runtime_error("the box did not close");
    if (!m_run->WaitUntilIdle(60000)) throw std::runtime_error("the run did not end within a minute of its box");
}

void CToolSession::Finish(const test::COwnedWindow& box, int answer) {
    // The worker is on its way out once the switch button is back; until it has ended, a close is
    // refused, so it is asked again.
    if (!m_run->Answer(box, answer)) throw std::runtime_error("the box did not close");
    test::WaitUntil([&] { return m_run->IsEnabled(IDC_SWITCH_BUTTON); }, 60000);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Posted, not sent, so a busy dialog does not hold this thread. With 100 attempts of 200
        // ms each, the program has about 20 seconds to go.
        PostMessageA(m_run->Dialog(), WM_CLOSE, 0, 0);
        if (m_run->WaitForExit(200)) return;
    }
    throw std::runtime_error("the program did not close");
}

} // namespace tessival::bench
