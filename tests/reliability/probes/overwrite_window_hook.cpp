// A test build's update that always lands in the window between a switch's first look at an
// installed bitmap and the copy that overwrites it: right before the copy opens its target, a
// bitmap waiting for that target in TESSIVAL_WINDOW_UPDATE (a folder with ICON16 and ICON24) is
// written over it, once, at the target's size and with its last-write time, as an update that
// stamps its files with a fixed time does. The shipped program sets no hook.
#include <windows.h>

#include <string>

#include "files/mapped_copy.h"

namespace {

std::string Variable(const char* name) {
    char value[1024];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length && length < sizeof value ? std::string(value, length) : std::string();
}

void UpdateInWindow(const std::string& target) {
    static const std::string folder = Variable("TESSIVAL_WINDOW_UPDATE");
    if (folder.empty()) return;
    // "...\ICON16\02000.bmp" -> "ICON16\02000.bmp"
    const std::size_t name = target.rfind('\\');
    const std::size_t size = name == std::string::npos ? name : target.rfind('\\', name - 1);
    if (size == std::string::npos) return;
    const std::string update = folder + target.substr(size);
    HANDLE file = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    FILETIME written{};
    GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    // The update moves out of the folder as it is made, so that each is made once.
    const std::string taken = update + ".done";
    if (!MoveFileA(update.c_str(), taken.c_str())) return;
    if (!CopyFileA(taken.c_str(), target.c_str(), FALSE)) return;
    file = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
}

const bool g_set = (tessival::SetBeforeOverwriteHook(UpdateInWindow), true);

} // namespace
