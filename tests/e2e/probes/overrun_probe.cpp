// Copies as many bytes as its argument says into an 8-byte stack buffer; built with the
// program's options, so that a test can see the fortified calls and canaries at work.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
LONG WINAPI EndWithTheException(EXCEPTION_POINTERS* e) {
    TerminateProcess(GetCurrentProcess(), e->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
const char kSource[] = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
} // namespace

__attribute__((noinline)) int CopyInto(std::size_t count) {
    char buffer[8];
    std::memcpy(buffer, kSource, count);
    return std::printf("%.*s\n", static_cast<int>(count < sizeof buffer ? count : sizeof buffer), buffer) > 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    // A stopped copy ends the process with an exception; its code becomes the exit code, and
    // no debugger (Wine starts one) waits for a user.
    SetUnhandledExceptionFilter(&EndWithTheException);
    if (argc < 2) return 2;
    const long count = std::strtol(argv[1], nullptr, 10);
    if (count < 0 || count > static_cast<long>(sizeof kSource)) return 2;
    return CopyInto(static_cast<std::size_t>(count));
}
