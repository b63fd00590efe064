// Reading and durably writing the tool's journal files.
#include "win/durable_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

#include "win/file_system.h"
#include "win/handles.h"
#include "win/text_file.h"

namespace tessival {

namespace {

// Appended to the whole path, so list.txt is written as list.txt.new in the same folder, and the
// rename needs no move between volumes.
constexpr char kNewSuffix[] = ".new";

// Readers share the file with each other, never with a writer.
bool ReadShared(const std::string& path, std::string& bytes, DWORD& error) {
    const CUniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return error = GetLastError(), false;
    bytes.clear();
    // Read whole into one block of its size: a string grown as it comes would hold up to twice it.
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 && size.QuadPart < (1 << 30))
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char chunk[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return error = GetLastError(), false;
        if (!got) return true;
        bytes.append(chunk, got);
    }
}

} // namespace

DWORD ReadJournalFile(const std::string& path, std::string& bytes, CHoldBudget* holds, CCopyFailure* failure) {
    CHoldWaits waits(holds);
    for (DWORD error = ERROR_SUCCESS; !ReadShared(path, bytes, error);) {
        // A missing file is an answer, not a hold: no waiting, and *failure is left alone.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ERROR_FILE_NOT_FOUND;
        if (waits.Retry(error, path)) continue;
        if (failure) *failure = {error, path};
        return error;
    }
    return ERROR_SUCCESS;
}

DWORD WriteJournalFile(const std::string& path, const std::string& bytes, CHoldBudget* holds, CCopyFailure* failure) {
    std::size_t given = 0;
    return WriteJournalFile(
        path,
        [&](std::string& piece) {
            const std::size_t count = std::min<std::size_t>(bytes.size() - given, 64 * 1024);
            piece.append(bytes, given, count);
            given += count;
            return given < bytes.size();
        },
        holds, failure);
}

DWORD WriteJournalFile(const std::string& path, const std::function<bool(std::string&)>& next, CHoldBudget* holds,
                       CCopyFailure* failure) {
    const std::string fresh = path + kNewSuffix;
    const auto fail = [&](DWORD error, const std::string& on) {
        if (failure) *failure = {error, on};
        DeleteFileA(fresh.c_str());
        return error;
    };
    CHoldWaits waits(holds);
    CUniqueFile file;
    for (;;) {
        file.reset(
            CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) break;
        const DWORD error = GetLastError();
        if (!waits.Retry(error, fresh)) return fail(error, fresh);
    }
    // The pieces go out a block at a time: a file of many lines is never whole in memory.
    constexpr std::size_t kBlock = 64 * 1024;
    std::string block, piece;
    bool more = true;
    while (more) {
        piece.clear();
        more = next(piece);
        block += piece;
        if (block.size() < kBlock && more) continue;
        if (!WriteAll(file.get(), block.data(), static_cast<DWORD>(block.size()))) {
            const DWORD error = GetLastError();
            file.reset();
            return fail(error, fresh);
        }
        block.clear();
    }
    if (!FlushFileBuffers(file.get())) {
        const DWORD error = GetLastError();
        file.reset();
        return fail(error, fresh);
    }
    file.reset();
    const DWORD moved = MoveDurably(fresh, path, MOVEFILE_REPLACE_EXISTING, holds);
    if (moved != ERROR_SUCCESS) return fail(moved, path);
    return ERROR_SUCCESS;
}

bool ParseJournalNumber(std::string_view text, int base, std::uint64_t& value) {
    // 20 digits are enough for the largest 64-bit value, 18446744073709551615.
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    const std::string copy(text);
    value = std::strtoull(copy.c_str(), &end, base);
    // strtoull skips leading blanks and takes a sign, hence the look at the first character; 12x
    // in base 10 stops at x, short of the end.
    return end == copy.c_str() + copy.size() && std::isxdigit(static_cast<unsigned char>(copy[0]));
}

} // namespace tessival
