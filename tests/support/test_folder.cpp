// Temporary folders and byte-exact file helpers for tests.
#include "support/test_folder.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>

#include "support/folder_walk.h"
#include "win/ansi_text.h"
#include "win/code_page.h"

namespace tessival::test {

// Makes uniquely named folders under the temp directory, and writes, reads, lists and deletes
// files by exact bytes. A CTestFolder owns its folder: the constructor creates it or throws, and
// the destructor passes it to RemoveTree. The write helpers throw on failure, so a broken setup
// stops the test, while MakeDirs and RemoveTree ignore results.
CTestFolder::CTestFolder(const std::string& nameHint) {
    static std::atomic<unsigned> counter{0};
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    std::string base(temp);
    if (!base.empty() && base.back() == '\\') base.pop_back();
    // A folder left by an earlier process with the same id can hold the name; the next counter
    // value is then tried.
    for (;;) {
        m_strPath =
            base + "\\tsv-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-" + nameHint;
        if (CreateDirectoryA(m_strPath.c_str(), nullptr)) return;
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create test folder " + m_strPath);
    }
}

CTestFolder::~CTestFolder() {
    RemoveTree(m_strPath);
}

void MakeDirs(const std::string& path) {
    // Separators are whole characters: many Shift-JIS trail bytes are 0x5C.
    const CLeadByteTable& lead = SystemLeadBytes();
    for (std::size_t i = 0; i < path.size();) {
        const bool dbcs = lead.IsLead(static_cast<unsigned char>(path[i])) && i + 1 < path.size();
        // Index 2 is the root's separator in "C:\a\b", so it is skipped; the one at 4 creates
        // "C:\a", and the call after the loop creates the whole path. Parents that already exist
        // just make the call fail.
        if (!dbcs && path[i] == '\\' && i > 2) CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
        i += dbcs ? 2 : 1;
    }
    CreateDirectoryA(path.c_str(), nullptr);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS is refused on a read-only, hidden or system file, so an existing file's
    // attributes are reset first.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    if (!ok || written != bytes.size()) throw std::runtime_error("short write " + path);
}

void WriteLaterBytes(const std::string& path, const std::string& bytes) {
    WriteBytes(path, bytes);
    static std::atomic<std::uint64_t> calls{0};
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    constexpr std::uint64_t kSecond = 10000000; // FILETIME counts 100 ns
    // The first call dates its file 61 seconds ahead, the second 62, so files written within one
    // clock tick still get different, rising times.
    const std::uint64_t later =
        ((std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime) + (60 + ++calls) * kSecond;
    const FILETIME time{static_cast<DWORD>(later), static_cast<DWORD>(later >> 32)};
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open to date " + path);
    const BOOL ok = SetFileTime(h, nullptr, nullptr, &time);
    CloseHandle(h);
    if (!ok) throw std::runtime_error("cannot date " + path);
}

// A file that cannot be opened gives nullopt, an empty one an empty string.
std::optional<std::string> ReadBytes(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(h);
    return bytes;
}

std::vector<std::string> ListFiles(const std::string& folder) {
    std::vector<std::string> names;
    CFolderWalk walk(folder);
    for (CFolderEntry entry; walk.Next(entry);)
        if (!entry.folder) names.push_back(entry.name);
    // The walk's order depends on the file system; sorting lets tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveTree(const std::string& path) {
    CFolderWalk walk(path);
    for (CFolderEntry entry; walk.Next(entry);) {
        const std::string child = path + "\\" + entry.name;
        // Windows will not delete a read-only file, so the attribute goes first.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.folder)
            RemoveTree(child);
        else
            DeleteFileA(child.c_str());
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A directory must be empty to be removed, hence after its children.
    RemoveDirectoryA(path.c_str());
}

std::string MakeBmp(unsigned seed, int size) {
    // 1 bit per pixel, rows padded to 4 bytes, two-colour palette.
    const int rowBytes = ((size + 31) / 32) * 4;
    // Size 16 gives 4-byte rows, 64 pixel bytes and a file of 62 + 64 = 126 bytes; size 33 would
    // need 8-byte rows.
    const std::uint32_t pixelBytes = rowBytes * size;
    const std::uint32_t offset = 14 + 40 + 8;
    std::string b;
    // Fields are pushed low byte first, as BMP requires, whatever the host's byte order.
    auto u16 = [&](std::uint16_t v) {
        b.push_back(char(v & 0xFF));
        b.push_back(char(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(std::uint16_t(v & 0xFFFF));
        u16(std::uint16_t(v >> 16));
    };
    b += "BM";
    u32(offset + pixelBytes);
    u32(0);
    u32(offset);
    u32(40);
    u32(size);
    u32(size);
    u16(1);
    u16(1);
    u32(0);
    u32(pixelBytes);
    u32(2835);
    u32(2835);
    u32(2);
    u32(0);
    u32(0x00FFFFFF);
    // The first palette colour is white, the second comes from the seed; the mask keeps the
    // reserved byte zero.
    u32(seed * 2654435761u & 0x00FFFFFF);
    std::uint32_t x = seed * 2654435761u + 12345;
    for (std::uint32_t i = 0; i < pixelBytes; ++i) {
        // Unsigned wraparound is intended: the same seed and size always give the same bytes. The
        // top byte is used because the low bits of such a generator repeat quickly.
        x = x * 1103515245u + 12345u;
        b.push_back(char(x >> 24));
    }
    return b;
}

} // namespace tessival::test
