// Tessival.com, the console companion of Tessival.exe. cmd and PowerShell take a .com before an
// .exe of the same name, so "Tessival /status" starts this console program: it starts Tessival.exe
// beside it with the same arguments, waits for it, and ends with its exit code. The program writes
// its report into this console (it attaches to the console of the process that started it), or
// into this program's standard output when that is redirected.
//
// Rights: the companion asks for none. From an elevated console (or as SYSTEM) Tessival.exe starts
// at once with this console's handles. From a console that is not elevated, Windows refuses to
// start a program that asks for elevation (740); then /status and /?, which only read, are started
// without elevation (the compatibility layer RunAsInvoker), and every other option goes through
// the elevation prompt, as a double-click does. An elevated program cannot take this program's
// handles: its report still comes into this console, but not into a redirected output, and this
// program says so first.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <string_view>
#include <vector>

#include "resource.h"
#include "runs/exit_codes.h"
#include "runs/messages.h"
#include "win/code_page.h"

namespace tessival {

namespace {

// As the program's own entry does (src/ui/winmain.cpp): no DLL is searched for in the folder the
// companion was unpacked to.
void CloseDllSearchPath() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const auto setDefault = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(
                                         reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
                                   : nullptr;
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryA("");
}

std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Tessival.exe beside this program, by its full path: never searched for along PATH.
std::wstring ProgramBeside(const std::wstring& self) {
    const std::size_t slash = self.find_last_of(L"\\/");
    const std::size_t dot = self.find_last_of(L'.');
    const std::wstring stem =
        dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash) ? self.substr(0, dot) : self;
    return stem + L".exe";
}

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// The command line after the program's name, as Tessival.exe reads it (src/runs/command_line.cpp).
std::wstring_view ArgumentsOf(std::wstring_view commandLine) {
    std::size_t i = 0;
    while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
    if (i < commandLine.size() && commandLine[i] == L'"') {
        const std::size_t close = commandLine.find(L'"', i + 1);
        i = close == std::wstring_view::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && !IsBlank(commandLine[i])) ++i;
    }
    return commandLine.substr(i);
}

// /status and /? write nothing anywhere: they need no administrator rights.
bool OnlyReads(std::wstring_view arguments) {
    std::wstring word;
    for (const wchar_t c : arguments) {
        if (IsBlank(c) || c == L'"') continue;
        word += c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    }
    if (word.size() < 2 || (word[0] != L'/' && word[0] != L'-')) return false;
    const std::wstring name = word.substr(1);
    return name == L"status" || name == L"?";
}

bool IsRedirected(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// One of the companion's own lines (CP932, "\n" ends), to standard error: converted for the
// console, or the bytes with CR LF where it is redirected.
void Say(const std::string& text) {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    std::string lines;
    for (const char c : text + "\n") {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    DWORD written = 0;
    if (!IsRedirected(STD_ERROR_HANDLE)) {
        const std::wstring wide = ToWide(CP_ACP, lines);
        if (WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) return;
    }
    WriteFile(err, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
}

std::string Ansi(const std::wstring& text) {
    if (text.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The system's words for error, with its number.
std::string SystemText(DWORD error) {
    char* text = nullptr;
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words = n && text ? std::string(text, n) : std::string();
    if (text) LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ')) words.pop_back();
    return words + (words.empty() ? "" : " ") + "(エラー " + std::to_string(error) + ")";
}

// An inheritable copy of a standard handle for the program, which then writes where this one's
// output goes; none when the handle is not there.
HANDLE Inheritable(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// The program started with this console's rights. Its process, or none with the error in error.
HANDLE StartDirectly(const std::wstring& program, std::wstring_view arguments, DWORD& error) {
    std::wstring commandLine = L"\"" + program + L"\"";
    commandLine.append(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // A redirected output is handed on, so the program writes its report there. A console is not:
    // the program attaches to this one's.
    const bool redirected = IsRedirected(STD_OUTPUT_HANDLE);
    std::vector<HANDLE> copies;
    if (redirected) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = Inheritable(STD_INPUT_HANDLE);
        startup.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
        startup.hStdError = Inheritable(STD_ERROR_HANDLE);
        copies = {startup.hStdInput, startup.hStdOutput, startup.hStdError};
    }
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, redirected, 0, nullptr,
                                        nullptr, &startup, &process);
    error = started ? ERROR_SUCCESS : GetLastError();
    for (const HANDLE copy : copies)
        if (copy) CloseHandle(copy);
    if (!started) return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

// The program started through the elevation prompt. Its process, or none with the error.
HANDLE StartElevated(const std::wstring& program, std::wstring_view arguments, DWORD& error) {
    const std::wstring parameters(arguments);
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = L"runas";
    execute.lpFile = program.c_str();
    execute.lpParameters = parameters.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&execute) || !execute.hProcess) {
        error = GetLastError();
        return nullptr;
    }
    error = ERROR_SUCCESS;
    return execute.hProcess;
}

constexpr DWORD kNotStarted = kExitNotStarted | kExitNothingDone;
// What CreateProcess gives for a program whose manifest asks for elevation, from a process that
// is not elevated (mingw's headers do not name it).
constexpr DWORD kElevationRequired = 740;

DWORD RunCompanion() {
    CloseDllSearchPath();
    // Ctrl+C does not end the wait: the run goes on in Tessival.exe, which cannot be cut short
    // safely, and the console gets its code when it ends.
    SetConsoleCtrlHandler(nullptr, TRUE);
    const std::wstring program = ProgramBeside(ModulePath());
    if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Say(FormatText(IDS_COMPANION_NO_PROGRAM, {Ansi(program)}));
        return kNotStarted;
    }
    const std::wstring_view arguments = ArgumentsOf(GetCommandLineW());
    DWORD error = ERROR_SUCCESS;
    HANDLE process = StartDirectly(program, arguments, error);
    if (!process && error == kElevationRequired) {
        if (OnlyReads(arguments)) {
            // The program's manifest asks for elevation; a question that only reads needs none.
            SetEnvironmentVariableW(L"__COMPAT_LAYER", L"RunAsInvoker");
            process = StartDirectly(program, arguments, error);
        } else {
            if (IsRedirected(STD_OUTPUT_HANDLE)) Say(LoadText(IDS_COMPANION_OUTPUT_ON_SCREEN));
            process = StartElevated(program, arguments, error);
        }
    }
    if (!process) {
        Say(error == ERROR_CANCELLED ? LoadText(IDS_COMPANION_ELEVATION_REFUSED)
                                     : FormatText(IDS_COMPANION_NOT_STARTED, {Ansi(program), SystemText(error)}));
        return kNotStarted;
    }
    WaitForSingleObject(process, INFINITE);
    DWORD code = kNotStarted;
    if (!GetExitCodeProcess(process, &code)) code = kNotStarted;
    CloseHandle(process);
    return code;
}

} // namespace

} // namespace tessival

int main() {
    return static_cast<int>(tessival::RunCompanion());
}
