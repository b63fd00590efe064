// Reading and durably writing the tool's journal files.
#include "win/durable_file.h"

#include <cctype>
#include <cstdlib>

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
    // Cleared only after the open succeeds; a refused open leaves the caller's bytes as they were,
    // while a failed read may leave a part.
    bytes.clear();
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
    const std::string fresh = path + kNewSuffix;
    // Takes the error as an argument because DeleteFileA may change the thread's last error.
    const auto fail = [&](DWORD error, const std::string& on) {
        if (failure) *failure = {error, on};
        DeleteFileA(fresh.c_str());
        return error;
    };
    CHoldWaits waits(holds);
    for (;;) {
        // CREATE_ALWAYS empties a .new file left by an interrupted write.
        CUniqueFile file(
            CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD error = GetLastError();
        if (file) {
            // The flush comes before the rename, so the final name never stands for bytes still in
            // the cache. The break also closes the handle, which shares nothing and would block
            // the rename.
            if (WriteAll(file.get(), bytes.data(), static_cast<DWORD>(bytes.size())) && FlushFileBuffers(file.get()))
                break;
            error = GetLastError();
            // Closed first, or the unshared handle would make the delete in fail be refused.
            file.reset();
            return fail(error, fresh);
        }
        if (!waits.Retry(error, fresh)) return fail(error, fresh);
    }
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
