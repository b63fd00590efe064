// Standard output and the parent's console.
#include "win/std_output.h"

#include <windows.h>

#include "win/code_page.h"
#include "win/text_file.h"

namespace tessival {

namespace {

HANDLE RedirectedOutput() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return nullptr;
    const DWORD type = GetFileType(out);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE ? out : nullptr;
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace

bool StdOutputRedirected() {
    return RedirectedOutput() != nullptr;
}

namespace {

// The console of the program that started the tool, once attached; text there with a new line
// before it, since the prompt came back when the tool started.
void WriteConsole(const std::wstring& text) {
    // Once per process: a second attach fails with ERROR_ACCESS_DENIED while the first holds.
    static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
    if (!attached) return;
    const CUniqueFile console(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    if (!console) return;
    const std::wstring wide = L"\r\n" + text;
    DWORD written = 0;
    WriteConsoleW(console.get(), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

} // namespace

void WriteReport(const std::string& text) {
    if (const HANDLE out = RedirectedOutput()) {
        const std::string bytes = WithCrLf(text);
        WriteAll(out, bytes.data(), static_cast<DWORD>(bytes.size()));
        return;
    }
    WriteConsole(ToWide(CP_ACP, WithCrLf(text)));
}

void WriteWideReport(const std::wstring& text) {
    std::wstring lines;
    for (const wchar_t c : text) {
        if (c == L'\n') lines += L'\r';
        lines += c;
    }
    const HANDLE out = RedirectedOutput();
    if (!out) return WriteConsole(lines);
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return;
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()), utf8.data(), size, nullptr, nullptr);
    WriteAll(out, utf8.data(), static_cast<DWORD>(utf8.size()));
}

} // namespace tessival
