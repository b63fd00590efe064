// A DLL planted in the program folder under the names of system DLLs. It exports nothing; when
// its code runs it appends its own path to "planted.log" beside it, so that a test sees which
// copies were really loaded (Wine names a builtin DLL by a same-named file it found, without
// running that file).
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char path[MAX_PATH * 2] = {};
    const DWORD length = GetModuleFileNameA(instance, path, sizeof path);
    if (length == 0 || length >= sizeof path) return TRUE;
    std::string log(path, length);
    log.erase(log.find_last_of('\\') + 1);
    log += "planted.log";
    const std::string line = std::string(path, length) + "\r\n";
    HANDLE file = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }
    return TRUE;
}
