// The icon ID map "IconIDMap.csv": records, field splitting and the new-ID padding.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/ansi_text.h"

namespace tessival {

inline constexpr char kIconMapFile[] = "IconIDMap.csv";

class CIconMapRecord {
public:
    std::string m_strOldId;
    std::string m_strOldName;
    std::string m_strNewId; // padded
    std::string m_strNewName;
    bool m_bMissing = false;
};

// Owned records in the file's row order.
using CRecordList = std::vector<std::unique_ptr<CIconMapRecord>>;

// Appends the fields of line, cut at delimiter and stripped, to fields.
void SplitFields(std::vector<std::string>& fields, const std::string& line, const std::string& delimiter);
// "0" + id when id is shorter than 5 bytes, once; otherwise id.
std::string PadNewId(std::string_view id);

// Why a map was not loaded, one value for each way a load fails.
enum MapFailure : int {
    MAP_LOADED = 0,
    MAP_CANNOT_OPEN,   // missing, held open by another program, or unreadable
    MAP_EMPTY_LINE,    // a row of white space only
    MAP_FEW_FIELDS,    // fewer than four fields
    MAP_PATH_IN_ID,    // an ID holding a backslash, slash, colon or NUL
    MAP_DEVICE_ID,     // an ID naming a device (NUL, CON, COM1.x)
    MAP_NOT_SHIFT_JIS, // a character that code page 932 cannot hold
};

// The outcome of a map load: the reason, and the 1-based line it failed on (the header is line
// 1; 0 when no line is to blame).
struct CMapLoadResult {
    MapFailure m_reason = MAP_LOADED;
    std::size_t m_nLine = 0;
    bool operator==(const CMapLoadResult&) const = default;
};

// Bytes of the whole file -> records appended to records. Pure: no file system, no window.
// Returns true when every row was taken. On a refused row (fewer than 4 fields, or an old or
// padded new ID holding a backslash, slash, colon or NUL, or naming a device such as NUL or COM1,
// which could name a file outside its icon folder) returns false with the earlier rows appended
// and *failedLine set to the 1-based line number, *reason to why. Line 1 is the header; Ctrl-Z
// ends the text; CR LF and LF both end a line.
bool ParseIconMap(std::string_view bytes, CRecordList& records, const CLeadByteTable& lead,
                  std::size_t* failedLine = nullptr, MapFailure* reason = nullptr);

// The whole file in any encoding the map may be saved in (see map_encoding.h) -> records, as
// ParseIconMap does with the file's Shift-JIS form. The first failing line is reported: a line
// that 932 cannot hold fails only when every line before it was taken.
bool ParseIconMapFile(std::string_view fileBytes, CRecordList& records, const CLeadByteTable& lead,
                      CMapLoadResult* result = nullptr);

} // namespace tessival
