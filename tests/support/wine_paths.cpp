// Unix paths to Windows paths, asked from Wine.
#include "support/wine_paths.h"

#include <windows.h>

#include <stdexcept>

namespace tessival::test {

std::string WindowsPathOf(const std::string& unixPath) {
    using DosName = WCHAR* (*)(const char*);
    const auto dosName = reinterpret_cast<DosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!dosName) return unixPath;
    WCHAR* wide = dosName(unixPath.c_str());
    if (!wide) throw std::runtime_error("no Windows name for " + unixPath);
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string path(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, path.data(), size, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, wide);
    return path;
}

} // namespace tessival::test
