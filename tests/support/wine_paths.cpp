// Unix paths and Windows paths, asked from Wine, and Unix scripts run from a Windows program.
#include "support/wine_paths.h"

#include <windows.h>

#include <stdexcept>

#include "support/test_folder.h"

namespace tessival::test {

std::string WindowsPathOf(const std::string& unixPath) {
    using DosName = WCHAR* (*)(const char*);
    // Looked up at run time because only Wine's kernel32 exports this function; linking to it
    // would keep the program from starting on Windows.
    const auto dosName = reinterpret_cast<DosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!dosName) return unixPath;
    WCHAR* wide = dosName(unixPath.c_str());
    if (!wide) throw std::runtime_error("no Windows name for " + unixPath);
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The size includes the NUL, since the input length was given as -1; the string is one
    // shorter, and the second call's NUL falls on its own terminator.
    std::string path(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, path.data(), size, nullptr, nullptr);
    // Wine allocates the name on the process heap and leaves freeing it to the caller.
    HeapFree(GetProcessHeap(), 0, wide);
    return path;
}

std::string UnixPathOf(const std::string& windowsPath) {
    using UnixName = char* (*)(LPCWSTR);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), n);
    char* name = unixName(wide.c_str());
    if (!name) return {};
    std::string result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Inside single quotes the shell treats only the quote itself specially, so each one closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& utf8) {
    std::string out = "'";
    for (char c : utf8) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

bool RunUnixShell(const std::string& utf8Script, DWORD timeoutMs) {
    // The script is passed between double quotes on the command line, where another one would end
    // the argument early.
    if (utf8Script.find('"') != std::string::npos) throw std::invalid_argument("no double quotes in a Unix script");
    // Wine starts a Unix program without a handle that tells when it ends, so the script leaves
    // a marker file as its last act and we wait for that.
    static int counter = 0;
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string marker = std::string(temp) + "tsv-unix-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(counter++) + ".done";
    // The semicolon makes echo run after a failing script as well, writing its exit status to the
    // marker. A script must not call exit at its top level: the marker would never be written and
    // the wait would run to the timeout.
    const std::string command = "/bin/sh -c \"" + utf8Script + "; echo $? > " + ShellQuote(UnixPathOf(marker)) + "\"";
    const int n = MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, nullptr, 0);
    std::wstring wide(n, L'\0');
    // CreateProcessW may write into its command line, so it gets this modifiable buffer.
    MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, wide.data(), n);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    // The unsigned difference of two tick counts stays right when the 32-bit counter wraps.
    const DWORD start = GetTickCount();
    // An empty marker counts as not finished, because the shell creates the file before echo
    // writes to it.
    std::string status;
    while ((status = ReadBytes(marker).value_or("")).empty() && GetTickCount() - start < timeoutMs) Sleep(10);
    DeleteFileA(marker.c_str());
    // True only if the text begins with "0": status 1 or 127 does not, nor does the empty text
    // left by a timeout.
    return status.rfind("0", 0) == 0;
}

std::string Utf8Of(const std::string& ansi) {
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                                             wide.data(), static_cast<int>(wide.size()))));
    // A UTF-16 unit takes at most three bytes in UTF-8, so this is always enough; the resize then
    // cuts the string to the length written.
    std::string utf8(wide.size() * 3, '\0');
    utf8.resize(
        static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                     utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
    return utf8;
}

} // namespace tessival::test
