// The program folder, the existence probe and folder removal, from the Windows file system.
#include "win/file_system.h"

#include <windows.h>

#include <vector>

#include "win/code_page.h"
#include "win/file_find.h"
#include "win/handles.h"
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

bool FlushFolder(const std::string& folder) {
    const CUniqueFile handle(CreateFileA(StripTrailingSeparator(folder).c_str(), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle && FlushFileBuffers(handle.get());
}

DWORD MoveDurably(const std::string& from, const std::string& to, DWORD flags, CHoldBudget* holds) {
    CHoldWaits waits(holds);
    const std::string target = StripTrailingSeparator(to);
    while (!MoveFileExA(StripTrailingSeparator(from).c_str(), target.c_str(), flags | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (!waits.Retry(error, from)) return error;
    }
    const std::size_t cut = FindLastChar(target, '\\', SystemLeadBytes());
    if (cut != std::string::npos) FlushFolder(target.substr(0, cut));
    return ERROR_SUCCESS;
}

std::optional<std::string> ReadWholeShared(const std::string& path) {
    const CUniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return std::nullopt;
    std::string bytes;
    char chunk[16 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return std::nullopt;
        if (!got) return bytes;
        bytes.append(chunk, got);
    }
}

} // namespace tessival
