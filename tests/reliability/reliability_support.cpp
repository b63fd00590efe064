// The generated installation, the program's runs, the originals check and the Unix side.
#include "reliability/reliability_support.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "files/backup_list.h"
#include "resource.h"
#include "support/folder_walk.h"
#include "support/wine_paths.h"

namespace tessival::test {

namespace {

// The two-element arrays m_originals and m_oldLook are indexed 0 and 1; this turns such an index
// into the pixel size that picks the folder and the bitmap's dimensions. Index 0 must stay 16,
// since m_originals[0] is compared with the 16-pixel folder.
int PixelSize(int index) {
    return index == 0 ? 16 : 24;
}

// Names with characters whose trail byte is 0x5C (表, ソ, 能), as real command names have.
const char* const kNames[] = {"表示", "ソフト", "機能", "線分", "円弧", "寸法"};

} // namespace

CFolderBytes ReadFolder(const std::string& folder) {
    CFolderBytes files;
    for (const std::string& name : ListFiles(folder)) {
        // A file that cannot be read is left out, so in a comparison of two such maps it shows as
        // a missing name, not as an empty file.
        if (auto bytes = ReadBytes(folder + "\\" + name)) files[name] = *bytes;
    }
    return files;
}

CFolderBytes ReadBackupFolder(const std::string& folder) {
    CFolderBytes files = ReadFolder(folder);
    // Erasing by key does nothing when the list is absent, so a backup folder without one still
    // compares with m_originals.
    files.erase(kBackupListFile);
    return files;
}

CToolSetup::CToolSetup(const CSetupOptions& options) {
    m_strProgramFolder =
        options.programFolderPath.empty() ? m_root / options.programFolderName : options.programFolderPath;
    m_strDrawingFolder =
        options.drawingFolderPath.empty() ? m_root / options.drawingFolderName : options.drawingFolderPath;
    MakeDirs(m_strProgramFolder);
    m_strExe = m_strProgramFolder + "\\Tessival.exe";
    // FALSE lets the copy replace a Tessival.exe that is already in the folder, as when a test
    // passes a programFolderPath in use.
    if (!CopyFileA(WindowsPathOf(TESSIVAL_EXE).c_str(), m_strExe.c_str(), FALSE))
        throw std::runtime_error("cannot copy the program to " + m_strExe);

    std::string map = "旧ID,旧名称,新ID,新名称\r\n";
    for (int s = 0; s < 2; ++s) {
        MakeDirs(OldLookFolder(PixelSize(s)));
        MakeDirs(InstalledFolder(PixelSize(s)));
    }
    for (int i = 0; i < options.rows; ++i) {
        const std::string oldId = std::to_string(1000 + i);
        const std::string newId = std::to_string(2000 + i); // padded to 0 + newId by the tool
        const std::string name = std::string(kNames[i % 6]) + std::to_string(i);
        map += oldId + "," + name + "," + newId + "," + name + "\r\n";
        // With missingEvery 4, rows 3, 7 and 11 of 12 have no old look. The first test keeps a
        // value of 0 away from the modulo.
        const bool missing = options.missingEvery > 0 && i % options.missingEvery == options.missingEvery - 1;
        for (int s = 0; s < 2; ++s) {
            // Every pair of row and size gets its own seed: row 2 at 24 pixels gives 4 * 2 + 1 =
            // 9, so its installed bitmap is made from 1000009 and its old look from 2000009. The
            // bases keep the kinds of bitmap apart.
            const unsigned seed = 4u * static_cast<unsigned>(i) + static_cast<unsigned>(s);
            const std::string installed = MakeBmp(1000000u + seed, PixelSize(s));
            WriteBytes(InstalledFolder(PixelSize(s)) + "\\0" + newId + ".bmp", installed);
            // The row is already in the map and its installed bitmap is written; only the old look
            // is left out. With no entry in m_oldLook, SwitchedCount does not expect this bitmap
            // to change.
            if (missing) continue;
            const std::string old = MakeBmp(2000000u + seed, PixelSize(s));
            WriteBytes(OldLookFolder(PixelSize(s)) + "\\" + oldId + ".bmp", old);
            m_oldLook[s]["0" + newId + ".bmp"] = old;
        }
    }
    for (int j = 0; j < options.extraInstalled; ++j) {
        for (int s = 0; s < 2; ++s)
            WriteBytes(InstalledFolder(PixelSize(s)) + "\\" + std::to_string(90000 + j) + ".bmp",
                       MakeBmp(3000000u + 4u * static_cast<unsigned>(j) + static_cast<unsigned>(s), PixelSize(s)));
    }
    WriteBytes(Map(), map);
    m_registry.Install(m_strDrawingFolder, m_strVersion);
    // The snapshot is read back from the disk once every installed bitmap is written.
    // LostOriginals and NotRestored measure against it, so it must be taken before the program
    // first runs.
    for (int s = 0; s < 2; ++s) m_originals[s] = ReadFolder(InstalledFolder(PixelSize(s)));
}

CToolSetup::~CToolSetup() = default;

std::string CToolSetup::OldLookFolder(int size) const {
    return test::OldLookFolder(m_strProgramFolder, size);
}

std::string CToolSetup::InstalledFolder(int size) const {
    return test::InstalledFolder(m_strDrawingFolder, size);
}

std::string CToolSetup::BackupFolder(int size) const {
    return test::BackupFolder(m_strProgramFolder, m_strVersion, size);
}

bool CToolSetup::BackupExists() const {
    for (int size : {16, 24}) {
        const DWORD attributes = GetFileAttributesA(BackupFolder(size).c_str());
        // One missing folder of the two is enough for false: half a backup does not count, and
        // LostOriginals then ignores the half that is there.
        if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    }
    return true;
}

std::vector<std::string> CToolSetup::LostOriginals() const {
    std::vector<std::string> lost;
    const bool backup = BackupExists();
    for (int s = 0; s < 2; ++s) {
        for (const auto& [name, bytes] : m_originals[s]) {
            // ReadBytes gives an optional, and an empty one never equals the bytes, so a deleted
            // or unreadable bitmap counts as changed and the backup is looked at next.
            if (ReadBytes(InstalledFolder(PixelSize(s)) + "\\" + name) == bytes) continue;
            if (backup && ReadBytes(BackupFolder(PixelSize(s)) + "\\" + name) == bytes) continue;
            lost.push_back(SizeFolderName(PixelSize(s)) + "\\" + name);
        }
    }
    return lost;
}

std::vector<std::string> CToolSetup::NotRestored() const {
    std::vector<std::string> differ;
    for (int s = 0; s < 2; ++s) {
        for (const auto& [name, bytes] : m_originals[s]) {
            if (ReadBytes(InstalledFolder(PixelSize(s)) + "\\" + name) != bytes)
                differ.push_back(SizeFolderName(PixelSize(s)) + "\\" + name);
        }
    }
    return differ;
}

std::pair<int, int> CToolSetup::SwitchedCount() const {
    int switched = 0, total = 0;
    for (int s = 0; s < 2; ++s) {
        // With 12 rows and none missing the total is 24, one for each row and size; with
        // missingEvery 4 it is 9 * 2 = 18. Extra installed bitmaps are not counted.
        for (const auto& [name, bytes] : m_oldLook[s]) {
            ++total;
            if (ReadBytes(InstalledFolder(PixelSize(s)) + "\\" + name) == bytes) ++switched;
        }
    }
    return {switched, total};
}

void CToolSetup::RemoveBackup() const {
    for (int size : {16, 24}) {
        RemoveTree(BackupFolder(size));
        RemoveTree(BackupFolder(size) + ".partial");
    }
}

CTool::CTool(const CToolSetup& setup) : CTool(setup.m_strExe) {}

CTool::CTool(const std::string& exe) : m_run(std::make_unique<CProgramRun>(exe)) {
    // The result is not looked at here, so construction succeeds even when no dialog shows within
    // 60 s. Tests ask Started() before they use the dialog.
    m_run->WaitForDialog(60000);
}

std::string CTool::RunToEnd(int buttonId, DWORD timeoutMs) {
    // Failures of the drive come back as text in brackets, so a test that compares the result with
    // an expected box text fails and prints the reason.
    if (!m_run->ClickAfterRun(buttonId)) return "(the run before did not end)";
    auto box = m_run->WaitForOwned(kAppTitle, timeoutMs);
    if (!box) return {};
    if (!m_run->Answer(*box, box->hasYes ? IDNO : IDOK)) return box->text;
    if (!m_run->WaitUntilIdle()) return "(the buttons did not come back after " + box->text + ")";
    return box->text;
}

bool CTool::Close() {
    // A program that is still busy gives false without being asked to close.
    if (!m_run->WaitUntilIdle()) return false;
    PostMessageA(m_run->Dialog(), WM_CLOSE, 0, 0);
    const auto code = m_run->WaitForExit(30000);
    return code && *code == 0;
}

void CTool::Kill() {
    // SYNCHRONIZE is needed for the wait below. TerminateProcess only starts the ending, and
    // without the wait a test could look at the folders while the process still holds its files.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, m_run->ProcessId());
    if (!process) throw std::runtime_error("cannot open the program's process");
    TerminateProcess(process, 3);
    WaitForSingleObject(process, 30000);
    CloseHandle(process);
}

int FailuresSoFar() {
    // current_test_info() is null outside a running test, so this may be called only from within
    // one. Fatal and non-fatal failures both count.
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < result->total_part_count(); ++i) n += result->GetTestPartResult(i).failed();
    return n;
}

bool CaseChosen(const char* variable, const char* caseName) {
    const char* only = std::getenv(variable);
    return !only || std::strstr(caseName, only);
}

CCommandLineRun::CCommandLineRun(const std::string& exePath, const std::string& arguments) {
    m_process = StartProgram(exePath, arguments, m_nProcessId);
}

CCommandLineRun::CCommandLineRun(const std::string& exePath, const std::string& arguments,
                                 const std::string& outputPath) {
    // The TRUE makes the handle inheritable, without which the started program could not write
    // through it. The sharing flags let a test open the file while the program still has it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const CUniqueFile output(CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!output) throw std::runtime_error("cannot create " + outputPath);
    // The program holds its own copy; ours closes here.
    m_process = StartProgram(exePath, arguments, m_nProcessId, output.get());
}

CCommandLineRun::~CCommandLineRun() {
    if (!IsRunning()) return;
    TerminateProcess(m_process.get(), 99);
    // The wait lets go of the program's files before a CToolSetup declared earlier in the test is
    // destroyed, as locals go in reverse order.
    WaitForSingleObject(m_process.get(), 10000);
}

namespace {

BOOL CALLBACK CollectVisible(HWND hWnd, LPARAM lParam) {
    if (!IsWindowVisible(hWnd)) return TRUE;
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    // TRUE for hidden windows as well: FALSE would end the enumeration at the first of them.
    return TRUE;
}

// The visible top-level windows of every thread of process pid.
std::vector<HWND> VisibleWindowsOf(DWORD pid) {
    std::vector<HWND> windows;
    // A thread snapshot covers the whole system whatever process ID is passed, hence the owner
    // check in the loop. Failure is INVALID_HANDLE_VALUE, as with CreateFileA.
    CUniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return windows;
    THREADENTRY32 thread{};
    // Thread32First fails unless dwSize is set beforehand.
    thread.dwSize = sizeof thread;
    for (BOOL more = Thread32First(snapshot.get(), &thread); more; more = Thread32Next(snapshot.get(), &thread)) {
        if (thread.th32OwnerProcessID == pid)
            EnumThreadWindows(thread.th32ThreadID, CollectVisible, reinterpret_cast<LPARAM>(&windows));
    }
    return windows;
}

std::string Describe(HWND hWnd) {
    char name[64] = {};
    GetClassNameA(hWnd, name, sizeof name);
    return std::string(name) + ": " + WindowText(hWnd);
}

} // namespace

std::vector<std::string> CCommandLineRun::VisibleWindows() const {
    std::vector<std::string> found;
    for (HWND hWnd : VisibleWindowsOf(m_nProcessId)) found.push_back(Describe(hWnd));
    return found;
}

std::optional<DWORD> CCommandLineRun::WaitForExit(DWORD timeoutMs, std::vector<std::string>* seen) const {
    const double giveUp = NowMs() + timeoutMs;
    // The 5 ms wait is also the polling interval, so a window shown for less may go unseen. As the
    // wait comes before the time check, a timeout of 0 still gives the code of a program that has
    // ended.
    while (WaitForSingleObject(m_process.get(), 5) == WAIT_TIMEOUT) {
        if (seen) {
            for (const std::string& window : VisibleWindows())
                if (std::find(seen->begin(), seen->end(), window) == seen->end()) seen->push_back(window);
        }
        if (NowMs() > giveUp) return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(m_process.get(), &code);
    return code;
}

HWND CCommandLineRun::WaitForBox(DWORD timeoutMs) const {
    HWND box = nullptr;
    WaitUntil(
        [&] {
            for (HWND hWnd : VisibleWindowsOf(m_nProcessId)) {
                char name[64] = {};
                GetClassNameA(hWnd, name, sizeof name);
                // #32770 is the class of Windows dialogs in general, message boxes included, so
                // the caption is compared too. If several windows match, the last one found is
                // returned.
                if (std::string(name) == "#32770" && WindowText(hWnd) == kAppTitle) box = hWnd;
            }
            // The program's end also stops the wait, so a run that shows no box returns null
            // without using up timeoutMs.
            return box != nullptr || !IsRunning();
        },
        timeoutMs);
    return box;
}

void CCommandLineRun::Kill() const {
    TerminateProcess(m_process.get(), 3);
    WaitForSingleObject(m_process.get(), 30000);
}

void ReadTree(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& out) {
    CFolderWalk walk(folder);
    for (CFolderEntry entry; walk.Next(entry);) {
        const std::string& name = entry.name;
        if (entry.folder) {
            // The trailing backslash keeps folder and file keys apart, and an empty folder still
            // leaves a trace. A folder ICON16 with 02000.bmp gives the keys "ICON16\" and
            // "ICON16\02000.bmp".
            out[prefix + name + "\\"] = "";
            ReadTree(folder + "\\" + name, prefix + name + "\\", out);
        } else {
            out[prefix + name] = ReadBytes(folder + "\\" + name).value_or("(unreadable)");
        }
    }
}

namespace {

void ReadKey(HKEY key, const std::string& prefix, std::map<std::string, std::string>& out) {
    for (DWORD i = 0;; ++i) {
        // A value name has at most 16383 characters, plus the terminator. The first call asks for
        // the size of the data, the second fetches it.
        char name[16384];
        DWORD nameSize = sizeof name, type = 0, size = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::string data(size, '\0');
        // The first call replaced nameSize with the length of the name, so it must hold the
        // buffer's size again or the second call would fail.
        nameSize = sizeof name;
        RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        // The type goes in front so that a value rewritten with the same bytes under another type
        // shows as a difference: a REG_SZ starts with "1:", a REG_DWORD with "4:".
        out[prefix + name] = std::to_string(type) + ":" + data.substr(0, size);
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        // The 32-bit view is asked for again at every level, to match the open in RegistryTree. A
        // subkey that cannot be opened is left out with all below it.
        if (RegOpenKeyExA(key, name, 0, KEY_READ | KEY_WOW64_32KEY, &sub) != ERROR_SUCCESS) continue;
        out[prefix + name + "\\"] = "";
        ReadKey(sub, prefix + name + "\\", out);
        RegCloseKey(sub);
    }
}

} // namespace

std::map<std::string, std::string> RegistryTree(HKEY root, const std::string& key) {
    std::map<std::string, std::string> out;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS) return out;
    ReadKey(opened, "", out);
    RegCloseKey(opened);
    return out;
}

std::string WithoutStamp(const std::string& line, std::string* problem) {
    problem->clear();
    const std::size_t tag = line.find("] ");
    // npos is handed on from one search to the next, so the single test of nameEnd below covers a
    // missing bracket, time or name.
    const std::size_t timeEnd = tag == std::string::npos ? tag : line.find(' ', tag + 2);
    const std::size_t nameEnd = timeEnd == std::string::npos ? timeEnd : line.find(' ', timeEnd + 1);
    if (line.rfind("[/", 0) != 0 || nameEnd == std::string::npos) {
        *problem = "no \"[/option] TIME COMPUTER\" in: " + line;
        return line;
    }
    const std::string time = line.substr(tag + 2, timeEnd - tag - 2);
    const std::string name = line.substr(timeEnd + 1, nameEnd - timeEnd - 1);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, oh = 0, om = 0, used = 0;
    char sign = 0;
    // %n is not counted in the result, so nine conversions go with ten pointers. %2d also takes a
    // single digit; the length of 25 (19 for date and time, 6 for the offset) rejects short
    // fields, and used rejects trailing characters.
    if (std::sscanf(time.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d%n", &y, &mo, &d, &h, &mi, &se, &sign, &oh, &om,
                    &used) != 9 ||
        used != static_cast<int>(time.size()) || time.size() != 25 || (sign != '+' && sign != '-')) {
        *problem = "not an ISO 8601 local time with offset: " + time;
        return line;
    }
    TIME_ZONE_INFORMATION zone{};
    const DWORD kind = GetTimeZoneInformation(&zone);
    // Windows defines the bias as UTC minus local time, the opposite sign of an ISO offset: nine
    // hours east of UTC is a bias of -540 and an offset of +540.
    const LONG bias = zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
    const int offset = (sign == '+' ? 1 : -1) * (oh * 60 + om);
    if (offset != -bias) {
        *problem = "offset of " + time + " is not this time zone's (" + std::to_string(-bias) + " minutes)";
        return line;
    }
    // The 0 after the month is the day of the week, which SystemTimeToFileTime ignores. An
    // impossible date such as month 13 makes that call fail and leaves stamped at zero, far from
    // now, so it is rejected below.
    SYSTEMTIME local{static_cast<WORD>(y),  static_cast<WORD>(mo), 0, static_cast<WORD>(d), static_cast<WORD>(h),
                     static_cast<WORD>(mi), static_cast<WORD>(se), 0};
    FILETIME stamped{}, now{};
    SystemTimeToFileTime(&local, &stamped);
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return static_cast<long long>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    // FILETIME counts units of 100 ns, 10,000,000 to the second. The stamp was converted as if it
    // were UTC, so its offset is taken off: +540 minutes removes 32400 s.
    const long long utcSeconds = ticks(stamped) / 10000000LL - offset * 60LL;
    if (std::llabs(utcSeconds - ticks(now) / 10000000LL) > 120) {
        *problem = time + " is not now";
        return line;
    }
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof computer;
    GetComputerNameA(computer, &size);
    if (name != computer) {
        *problem = "computer " + name + " is not " + computer;
        return line;
    }
    // For "[/switch] TIME PC1 done" tag is 8, so the first 10 characters, "[/switch] ", are joined
    // to "done".
    return line.substr(0, tag + 2) + line.substr(nameEnd + 1);
}

namespace {

std::string DriveLink(char letter) {
    // Going up from the folder behind C: reaches the prefix, where dosdevices holds one link per
    // drive, named in lower case.
    return UnixPathOf("C:\\") + "/../dosdevices/" + letter + ":";
}

} // namespace

bool MapDrive(char letter, const std::string& unixPath) {
    // -f replaces a link left from before; -n keeps ln from following an old link to a folder and
    // making the new one inside it.
    if (!RunUnixShell("ln -sfn " + ShellQuote(unixPath) + " " + ShellQuote(DriveLink(letter)))) return false;
    const std::string root = std::string(1, letter) + ":\\";
    return WaitUntil([&] { return GetFileAttributesA(root.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000);
}

void UnmapDrive(char letter) {
    // This removes the link, not the folder it shows, and a drive that is not mapped is no error.
    RunUnixShell("rm -f " + ShellQuote(DriveLink(letter)));
}

namespace {

// h carries the state from one block of a file to the next. Every block but the last must be a
// multiple of 8 bytes long, or the same content would hash differently when cut elsewhere.
std::uint64_t HashBytes(std::uint64_t h, const unsigned char* p, std::size_t n) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        // memcpy, as p + i need not be aligned for a 64-bit read.
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// dir must end with a separator, as names are appended directly; the recursion adds it. One buffer
// serves all levels, which works because no file is being read while a subfolder is walked.
void HashInto(const std::string& dir, std::map<std::string, CFileEntry>& out, std::vector<unsigned char>& buffer) {
    CFolderWalk walk(dir);
    for (CFolderEntry found; walk.Next(found);) {
        const std::string path = dir + found.name;
        if (found.folder) {
            if (!found.reparsePoint) HashInto(path + "\\", out, buffer);
            continue;
        }
        CFileEntry entry;
        entry.size = found.size;
        // Sharing everything allows files that other processes hold open for writing or deletion
        // to be read too, where those processes permit it.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        // A file that cannot be opened stays in the listing with hash 0, while an empty file gets
        // the starting value, so the two differ.
        if (file != INVALID_HANDLE_VALUE) {
            std::uint64_t h = 0xCBF29CE484222325ull;
            DWORD got = 0;
            while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0)
                h = HashBytes(h, buffer.data(), got);
            CloseHandle(file);
            entry.hash = h;
        }
        out[path] = entry;
    }
}

} // namespace

std::map<std::string, CFileEntry> HashTree(const std::string& root) {
    std::map<std::string, CFileEntry> out;
    // 1 MiB, a multiple of 8 as HashBytes needs.
    std::vector<unsigned char> buffer(1 << 20);
    HashInto(root, out, buffer);
    return out;
}

// Taken before and after a run and compared with ==. Names, bytes and registry values count; file
// times and attributes do not.
CSeat SeatOf(const CToolSetup& s) {
    CSeat seat;
    ReadTree(s.m_strProgramFolder, "", seat.program);
    ReadTree(s.m_strDrawingFolder, "", seat.installed);
    seat.record = RegistryTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessival");
    seat.install = RegistryTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvane\\ORTHAVEN KELO2");
    return seat;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        // Without a final line end, start lands beyond the size and the loop stops. "a\r\nb" and
        // "a\r\nb\r\n" both give a and b, an empty line in between is kept, and a lone \n does not
        // split.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace tessival::test
