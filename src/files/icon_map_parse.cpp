// The icon ID map's line and field rules, on bytes alone: no file system and no Windows header,
// so that the parser also builds natively for fuzzing.
#include <algorithm>
#include <string>
#include <string_view>

#include "files/icon_map.h"

namespace tessival {

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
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

void SplitFieldsView(std::vector<std::string>& fields, std::string_view line, std::string_view delimiter) {
    std::size_t start = 0;
    std::size_t pos = 0;
    do {
        pos = line.find(delimiter, start);
        if (pos == std::string_view::npos) pos = line.size();
        std::string_view field = line.substr(start, pos - start);
        field = StripRight(StripLeft(field, delimiter), delimiter);
        field = StripRight(StripLeft(field, kWhiteSpace), kWhiteSpace);
        fields.emplace_back(field);
        // One byte past the delimiter's start, whatever its length, as the map has always been cut.
        start = pos + 1;
    } while (pos < line.size());
}

// The same cut as SplitFieldsView for a one-byte delimiter, which the map uses, into views of the
// line: a field found between two delimiters holds none, so only white space is stripped. A map
// of 40 000 rows is read on the window's thread when a switch starts, so its rows are cut without
// building a string per field.
bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void SplitFieldViews(std::vector<std::string_view>& fields, std::string_view line, char delimiter) {
    const char* p = line.data();
    const char* const end = p + line.size();
    for (;;) {
        const char* cut = p;
        while (cut != end && *cut != delimiter) ++cut;
        const char* first = p;
        const char* last = cut;
        while (first != last && IsWhiteSpace(*first)) ++first;
        while (last != first && IsWhiteSpace(last[-1])) --last;
        fields.emplace_back(first, static_cast<std::size_t>(last - first));
        if (cut == end) return;
        p = cut + 1;
    }
}

bool EqualsUpper(std::string_view s, std::string_view upper) {
    if (s.size() != upper.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'a' && s[i] <= 'z' ? static_cast<char>(s[i] - 'a' + 'A') : s[i];
        if (c != upper[i]) return false;
    }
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

bool IdStaysInFolder(std::string_view id, const CLeadByteTable& lead) {
    return !ContainsAnyChar(id, kForbiddenInId, lead) && !NamesDevice(id);
}

} // namespace

void SplitFields(std::vector<std::string>& fields, const std::string& line, const std::string& delimiter) {
    SplitFieldsView(fields, line, delimiter);
}

std::string PadNewId(const std::string& id) {
    if (id.size() < kPaddedIdLength) return "0" + id;
    return id;
}

bool ParseIconMap(std::string_view bytes, CRecordList& records, const CLeadByteTable& lead,
                  std::size_t* failedLine) {
    // Text-mode reading: Ctrl-Z ends the text.
    bytes = bytes.substr(0, bytes.find(kCtrlZ));
    // One slot per line end, so the list grows once rather than doubling through a large map.
    const std::size_t lineEnds = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    records.reserve(records.size() + lineEnds + 1);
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
        SplitFieldViews(fields, line, ',');
        bool ok = fields.size() >= kMinFields;
        if (ok) {
            auto record = std::make_unique<CIconMapRecord>();
            record->m_strOldId = fields[0];
            record->m_strOldName = fields[1];
            if (fields[2].size() < kPaddedIdLength) record->m_strNewId.push_back('0'); // as PadNewId
            record->m_strNewId += fields[2];
            record->m_strNewName = fields[3];
            ok = IdStaysInFolder(record->m_strOldId, lead) && IdStaysInFolder(record->m_strNewId, lead);
            if (ok) records.push_back(std::move(record));
        }
        if (!ok) {
            if (failedLine) *failedLine = lineNumber;
            return false;
        }
    }
    return true;
}

} // namespace tessival
