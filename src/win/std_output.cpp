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

void WriteReport(const std::string& text) {
    if (const HANDLE out = RedirectedOutput()) {
        const std::string bytes = WithCrLf(text);
        WriteAll(out, bytes.data(), static_cast<DWORD>(bytes.size()));
        return;
    }
    // Once per process: a second attach fails with ERROR_ACCESS_DENIED while the first holds.
    static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
    if (!attached) return;
    const CUniqueFile console(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    if (!console) return;
    // The prompt came back when the tool started: a new line first, so the report stands apart.
    const std::wstring wide = L"\r\n" + ToWide(CP_ACP, WithCrLf(text));
    DWORD written = 0;
    WriteConsoleW(console.get(), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

} // namespace tessival
