// The tool's small journal files (a backup's list, the record of what it wrote): read whole while
// no writer has them, and written durably, so that a kill or a power cut leaves the old file or
// the new one, whole.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "win/file_copy.h"
#include "win/hold_waits.h"

namespace tessival {

// Reads path whole into bytes, sharing it with other readers only; a hold is waited out within
// holds. ERROR_SUCCESS, ERROR_FILE_NOT_FOUND when there is none (its folder missing too), or the
// error that refused it, with the path in *failure.
DWORD ReadJournalFile(const std::string& path, std::string& bytes, CHoldBudget* holds, CCopyFailure* failure);
// Writes bytes as path durably: a new file beside it, flushed, and renamed over the old one with
// the rename made durable. The Windows error, or ERROR_SUCCESS; the file it was met on in *failure.
DWORD WriteJournalFile(const std::string& path, const std::string& bytes, CHoldBudget* holds, CCopyFailure* failure);
// The same for a file given in pieces: next appends the next piece to its argument and is false
// once it gave the last. The file is never whole in memory.
DWORD WriteJournalFile(const std::string& path, const std::function<bool(std::string&)>& next, CHoldBudget* holds,
                       CCopyFailure* failure);
// One number of a journal line, in base (10 or 16), whole: false for an empty field, a sign, or
// anything after the digits.
bool ParseJournalNumber(std::string_view text, int base, std::uint64_t& value);

} // namespace tessival
