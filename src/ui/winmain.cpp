// The program's entry: closes the DLL search path, then hands over to the C runtime, which
// constructs the global application object and calls WinMain.
#include <windows.h>

#include "ui/win_app.h"

extern "C" int WinMainCRTStartup();

namespace {

// The tool runs elevated from a folder its user can write to (often Downloads). A DLL that the
// program or Windows loads by name at run time would be searched for there first, and a planted
// copy would run as Administrator. From here on only System32 is searched, and the program's
// folder and the current folder never are. This runs before the C runtime's start-up and every
// static constructor, so nothing loads a DLL before it.
void CloseDllSearchPath() {
    // SetDefaultDllDirectories is missing on a Windows 7 without KB2533623: looked up, not imported.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const auto setDefault = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(
                                         reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
                                   : nullptr;
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Takes the current folder out of the search order also where the call above is missing.
    SetDllDirectoryA("");
}

} // namespace

// The linker's entry point (see src/ui/CMakeLists.txt).
extern "C" int TessivalStartup() {
    CloseDllSearchPath();
    return WinMainCRTStartup();
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return tessival::CWinAppBase::Run();
}
