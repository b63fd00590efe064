// The program folder, the existence probe and folder removal, from the Windows file system.
#include "win/file_system.h"

#include <windows.h>

#include <vector>

#include "win/code_page.h"
#include "win/file_find.h"
#include "win/path.h"

namespace tessival {

std::string GetProgramFolder() {
    // A long program path must never be cut short, or the tool's files land elsewhere.
    std::vector<char> buffer(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) break;
        buffer.resize(buffer.size() * 2);
    }
    const std::string_view name(buffer.data(), length);
    const std::size_t cut = FindLastChar(name, '\\', SystemLeadBytes());
    if (cut == std::string_view::npos) return {};
    return std::string(name.substr(0, cut + 1));
}

bool PathExists(const std::string& path) {
    // Not _stat: the C runtime refuses any path whose last byte is 0x5C, which wrongly reports
    // folders such as C:\機能 (trail byte 5C) as missing.
    return GetFileAttributesA(StripTrailingSeparator(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveFileFolder(const std::string& folder) {
    CFileEnumerator files(folder);
    for (std::string name; files.Next(name);) {
        const std::string path = files.Folder() + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
    RemoveDirectoryA(StripTrailingSeparator(folder).c_str());
}

} // namespace tessival
