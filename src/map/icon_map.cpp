// The icon ID map's line and field rules, on bytes alone: no file system and no Windows header,
// so that the parser also builds natively for fuzzing.
#include <string>
#include <string_view>

#include "map/icon_map.h"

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

// A row of nothing but commas and white space, as Excel leaves for cells that were once used: to
// the user it is an empty row, and it is reported as one.
bool IsBlankRow(std::string_view line) {
    for (char c : line)
        if (c != ',' && !IsWhiteSpace(c)) return false;
    return true;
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
    std::vector<std::string_view> fields;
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
        if (++lineNumber == 1) continue; // the header, whatever it holds

        fields.clear();
        SplitFieldViews(fields, line, ",");
        MapFailure failure = MapFailure::kLoaded;
        if (IsBlankRow(line)) {
            failure = MapFailure::kEmptyLine;
        } else if (fields.size() < kMinFields) {
            failure = ShortRowFailure(line, lead);
        } else {
            auto record = std::make_unique<CIconMapRecord>();
            record->m_strOldId = fields[0];
            record->m_strOldName = fields[1];
            record->m_strNewId = PadNewId(fields[2]);
            record->m_strNewName = fields[3];
            failure = CheckId(record->m_strOldId, lead);
            if (failure == MapFailure::kLoaded) failure = CheckId(record->m_strNewId, lead);
            if (failure == MapFailure::kLoaded) records.push_back(std::move(record));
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
