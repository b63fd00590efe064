// The icon ID map's line and field rules, on bytes alone: no file system and no Windows header,
// so that the parser also builds natively for fuzzing.
#include <algorithm>
#include <string>
#include <string_view>

#include "map/icon_id_map.h"

namespace tessival {

namespace {

// A backslash, slash or colon would let an ID name a path outside its icon folder (a parent
// folder, another drive, an NTFS stream). A NUL would cut the path short at the system call,
// so the file touched would not be the one the run line names.
constexpr std::string_view kForbiddenInId("\\/:\0", 4);
constexpr char kCtrlZ = '\x1A';
constexpr std::size_t kMinFields = 4;
// A new ID shorter than this gets one leading zero.
constexpr std::size_t kPaddedIdLength = 5;

std::string_view StripLeft(std::string_view s, std::string_view set) {
    const std::size_t first = s.find_first_not_of(set);
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view StripRight(std::string_view s, std::string_view set) {
    const std::size_t last = s.find_last_not_of(set);
    return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

// The map's white space: space, tab, LF, VT, FF and CR. None of them is ever a trail byte.
bool IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view StripWhiteSpace(std::string_view s) {
    std::size_t first = 0, last = s.size();
    while (first != last && IsWhiteSpace(s[first])) ++first;
    while (last != first && IsWhiteSpace(s[last - 1])) --last;
    return s.substr(first, last - first);
}

// Views of the line's fields, cut at delimiter and stripped. A map of 40 000 rows is read on the
// window's thread when a switch starts, so its rows are cut without a string per field, and white
// space is stripped without a library call per byte.
void SplitFieldViews(std::vector<std::string_view>& fields, std::string_view line, std::string_view delimiter) {
    std::size_t start = 0;
    std::size_t pos = 0;
    do {
        pos = line.find(delimiter, start);
        if (pos == std::string_view::npos) pos = line.size();
        std::string_view field = line.substr(start, pos - start);
        // A one-byte delimiter is never inside a field; the rest of a longer one can be.
        if (delimiter.size() > 1) field = StripRight(StripLeft(field, delimiter), delimiter);
        fields.push_back(StripWhiteSpace(field));
        // One byte past the delimiter's start, whatever its length, as the map has always been cut.
        start = pos + 1;
    } while (pos < line.size());
}

bool EqualsUpper(std::string_view s, std::string_view upper) {
    if (s.size() != upper.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (FoldAsciiCase(s[i]) != upper[i]) return false;
    return true;
}

// Windows takes a file name whose part before the first dot, trailing spaces aside, is a reserved
// device name (NUL.bmp, com1 .bmp) for that device, so such an ID would read or write a device
// rather than a bitmap in its folder. Dots and spaces are never trail bytes, and a double-byte
// character never matches these ASCII names, so bytes can be compared.
bool NamesDevice(std::string_view id) {
    const std::string_view base = StripRight(id.substr(0, id.find('.')), " ");
    if (base.size() < 3 || base.size() > 7) return false; // CON ... CONOUT$
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (EqualsUpper(base, device)) return true;
    return base.size() == 4 && (EqualsUpper(base.substr(0, 3), "COM") || EqualsUpper(base.substr(0, 3), "LPT")) &&
           base[3] >= '0' && base[3] <= '9';
}

// One field of a row: its text without quotes and stripped of white space. Quoted text keeps
// each "" pair as it stands until the record is made, so a row is cut without a copy.
struct CField {
    std::string_view m_text;
    bool m_bDoubledQuotes = false;
};

std::string FieldValue(const CField& field) {
    std::string value(field.m_text);
    if (!field.m_bDoubledQuotes) return value;
    std::size_t out = 0;
    for (std::size_t i = 0; i < value.size(); ++i, ++out) {
        value[out] = value[i];
        if (value[i] == '"') ++i; // the second quote of the pair
    }
    value.resize(out);
    return value;
}

// Cuts line at the commas outside quotes, as Excel and Calc write a field that holds a comma or a
// quote: it begins with a quote, runs to the closing one, and "" inside stands for one quote.
// Other fields are cut at every comma, as the map has always been. A quote, a comma and white
// space are never trail bytes, so bytes can be compared. A quoted field's text is stripped too,
// so that a sheet reads the same whether its text cells are all quoted or not.
MapFailure CutRow(std::string_view line, std::vector<CField>& fields) {
    fields.clear();
    std::size_t pos = 0;
    for (;;) {
        std::size_t start = pos;
        while (start < line.size() && IsWhiteSpace(line[start])) ++start;
        CField field;
        std::size_t end = 0; // the comma after the field, or the line's end
        if (start < line.size() && line[start] == '"') {
            std::size_t close = start + 1;
            for (;;) {
                close = line.find('"', close);
                // A quote runs to the line's end at most: the map's line numbers stay Excel's.
                if (close == std::string_view::npos) return MapFailure::kUnclosedQuote;
                if (close + 1 == line.size() || line[close + 1] != '"') break;
                field.m_bDoubledQuotes = true;
                close += 2;
            }
            field.m_text = StripWhiteSpace(line.substr(start + 1, close - start - 1));
            end = close + 1;
            while (end < line.size() && IsWhiteSpace(line[end])) ++end;
            if (end < line.size() && line[end] != ',') return MapFailure::kTextAfterQuote;
        } else {
            end = std::min(line.find(',', pos), line.size());
            field.m_text = StripWhiteSpace(line.substr(pos, end - pos));
        }
        fields.push_back(field);
        if (end == line.size()) return MapFailure::kLoaded;
        pos = end + 1;
    }
}

bool AllEmpty(const std::vector<CField>& fields, std::size_t from = 0) {
    for (std::size_t i = from; i < fields.size(); ++i)
        if (!fields[i].m_text.empty()) return false;
    return true;
}

bool IsDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A first line whose old and new ID are numbers is a row, not a header: the header was deleted,
// and taking the line as one would drop that row without a word.
bool IsRowNotHeader(std::string_view line, std::vector<CField>& fields) {
    return CutRow(line, fields) == MapFailure::kLoaded && fields.size() >= 3 && IsDigits(fields[0].m_text) &&
           IsDigits(fields[2].m_text);
}

// True when some character of line is the double-byte character of c's two bytes.
bool ContainsDoubleByte(std::string_view line, std::string_view c, const CLeadByteTable& lead) {
    for (std::size_t i = 0; i < line.size(); i = NextCharStart(line, i, lead))
        if (line.substr(i, 2) == c) return true;
    return false;
}

// Why a row of fewer than four fields was refused, in the words of the editor that made it.
MapFailure ShortRowFailure(std::string_view line, const CLeadByteTable& lead) {
    if (line.find('\t') != std::string_view::npos) return MapFailure::kTabSeparated;
    // 、 and ， in code page 932.
    if (ContainsDoubleByte(line, "\x81\x41", lead) || ContainsDoubleByte(line, "\x81\x43", lead))
        return MapFailure::kFullWidthComma;
    return MapFailure::kFewFields;
}

// MapFailure::kLoaded when the ID names a file in its icon folder, otherwise why not.
MapFailure CheckId(std::string_view id, const CLeadByteTable& lead) {
    if (ContainsAnyChar(id, kForbiddenInId, lead)) return MapFailure::kPathInId;
    return NamesDevice(id) ? MapFailure::kDeviceId : MapFailure::kLoaded;
}

// Appends the record of one row after the header; returns why the row was refused, if it was.
MapFailure TakeRow(std::string_view line, std::vector<CField>& fields, CRecordList& records,
                   const CLeadByteTable& lead) {
    MapFailure failure = CutRow(line, fields);
    if (failure != MapFailure::kLoaded) return failure;
    // A row with nothing in it, as a spreadsheet writes a blank row (",,," or every cell quoted,
    // "","","",""), maps nothing: it is passed over, as a blank line is.
    if (AllEmpty(fields)) return MapFailure::kLoaded;
    if (fields.size() < kMinFields) return ShortRowFailure(line, lead);

    auto record = std::make_unique<CIconMapRecord>();
    // Fields after the fourth are the user's (notes, a wider sheet's columns) and are ignored.
    // Text there is noted: a name with an unquoted comma pushes its row's last fields there too.
    record->m_bTextAfterFourth = !AllEmpty(fields, kMinFields);
    record->m_strOldId = FieldValue(fields[0]);
    record->m_strOldName = FieldValue(fields[1]);
    record->m_strNewId = PadNewId(FieldValue(fields[2]));
    record->m_strNewName = FieldValue(fields[3]);
    failure = CheckId(record->m_strOldId, lead);
    if (failure == MapFailure::kLoaded) failure = CheckId(record->m_strNewId, lead);
    if (failure == MapFailure::kLoaded) records.push_back(std::move(record));
    return failure;
}

} // namespace

void SplitFields(std::vector<std::string>& fields, const std::string& line, const std::string& delimiter) {
    std::vector<std::string_view> views;
    SplitFieldViews(views, line, delimiter);
    fields.insert(fields.end(), views.begin(), views.end());
}

std::string PadNewId(std::string_view id) {
    std::string padded(id.size() < kPaddedIdLength ? 1 : 0, '0');
    padded += id;
    return padded;
}

bool ParseIconMap(std::string_view bytes, CRecordList& records, const CLeadByteTable& lead, std::size_t* failedLine,
                  MapFailure* reason) {
    // Text-mode reading: Ctrl-Z ends the text.
    bytes = bytes.substr(0, bytes.find(kCtrlZ));
    std::vector<CField> fields;
    std::size_t lineNumber = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t lf = bytes.find('\n', pos);
        std::string_view line;
        if (lf == std::string_view::npos) {
            line = bytes.substr(pos);
            pos = bytes.size();
        } else {
            line = bytes.substr(pos, lf - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            pos = lf + 1;
        }
        MapFailure failure = MapFailure::kLoaded;
        if (++lineNumber == 1) {
            // The header, whatever it holds, unless it is plainly a row.
            if (!IsRowNotHeader(line, fields)) continue;
            failure = MapFailure::kNoHeader;
        } else {
            failure = TakeRow(line, fields, records, lead);
        }
        if (failure != MapFailure::kLoaded) {
            if (failedLine) *failedLine = lineNumber;
            if (reason) *reason = failure;
            return false;
        }
    }
    return true;
}

} // namespace tessival
