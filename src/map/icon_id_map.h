// The icon ID map "IconIDMap.csv": records, field splitting, the new-ID padding and the parser of
// its Shift-JIS bytes. Pure: no file system, no window, no Windows header.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win/ansi_text.h"

namespace tessival {

inline constexpr char kIconMapFile[] = "IconIDMap.csv";

class CIconMapRecord {
public:
    std::string m_strOldId;
    std::string m_strOldName;
    std::string m_strNewId; // padded
    std::string m_strNewName;
    bool m_bMissing = false;
    // Text stood in a field after the fourth (ignored: users keep notes there). Where the row's
    // bitmap is missing, that text may be the rest of a name holding an unquoted comma.
    bool m_bTextAfterFourth = false;
};

// Owned records in the file's row order.
using CRecordList = std::vector<std::unique_ptr<CIconMapRecord>>;

// Appends the fields of line, cut at every delimiter (no quoting) and stripped, to fields. Public
// for its tests only: the parser cuts its rows itself, reading quotes, without a string per field.
void SplitFields(std::vector<std::string>& fields, const std::string& line, const std::string& delimiter);
// "0" + id when id is shorter than 5 bytes, once; otherwise id.
std::string PadNewId(std::string_view id);

// Why a map was not loaded, one value for each way a load fails.
enum class MapFailure : int {
    kLoaded = 0,
    kCannotOpen,     // missing, held open by another program, or unreadable
    kFewFields,      // fewer than four fields
    kPathInId,       // an ID holding a backslash, slash, colon or NUL
    kDeviceId,       // an ID naming a device (NUL, CON, COM1.x)
    kNotShiftJis,    // a character that code page 932 cannot hold
    kFullWidthComma, // fewer than four fields, with full-width commas (、 or ，) where "," belongs
    kTabSeparated,   // fewer than four fields, with tabs between them (Excel's "Unicode text")
    kUnclosedQuote,  // a field that begins with a quote and has no closing one on its line
    kTextAfterQuote, // text between a quoted field's closing quote and the next comma
    kNoHeader,       // line 1 is a row (its old and new ID are numbers), not a header
};

// The outcome of a map load: the reason, and the 1-based line it failed on (the header is line
// 1; 0 when no line is to blame).
struct CMapLoadResult {
    MapFailure m_reason = MapFailure::kLoaded;
    std::size_t m_nLine = 0;
    bool operator==(const CMapLoadResult&) const = default;
};

// Bytes of the whole file -> records appended to records. Pure: no file system, no window.
// Returns true when every row was taken. A field that begins with a quote runs to the closing
// quote, "" inside it is one quote and commas inside it belong to it; other fields are cut at
// every comma. Every field is stripped of white space. A row whose fields are all empty is passed
// over. Fields after the fourth are ignored; a record notes text there (m_bTextAfterFourth). A row
// is refused for broken quoting, fewer than 4 fields, or an old or padded new ID holding a
// backslash, slash, colon or NUL, or naming a device such as NUL or COM1 (either could name a
// file outside its icon folder): the result is false with
// the earlier rows appended, *failedLine the 1-based line number and *reason why. Line 1 is the
// header, refused only when its first and third fields are numbers; Ctrl-Z ends the text; CR LF
// and LF both end a line, also inside quotes.
bool ParseIconMap(std::string_view bytes, CRecordList& records, const CLeadByteTable& lead,
                  std::size_t* failedLine = nullptr, MapFailure* reason = nullptr);

} // namespace tessival
