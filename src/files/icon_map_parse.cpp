// The icon ID map's line and field rules, on bytes alone: no file system and no Windows header,
// so that the parser also builds natively for fuzzing.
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

// Windows takes a file name whose part before the first dot, trailing spaces aside, is a reserved
// device name (NUL.bmp, com1 .bmp) for that device, so such an ID would read or write a device
// rather than a bitmap in its folder. Dots and spaces are never trail bytes, and a double-byte
// character never matches these ASCII names, so bytes can be compared.
bool NamesDevice(std::string_view id) {
    std::string base(StripRight(id.substr(0, id.find('.')), " "));
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (base == device) return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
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
    if (id.size() < 5) return "0" + id;
    return id;
}

bool ParseIconMap(std::string_view bytes, CRecordList& records, const CLeadByteTable& lead,
                  std::size_t* failedLine) {
    // Text-mode reading: Ctrl-Z ends the text.
    bytes = bytes.substr(0, bytes.find(kCtrlZ));
    std::vector<std::string> fields;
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
        SplitFieldsView(fields, line, ",");
        bool ok = fields.size() >= kMinFields;
        if (ok) {
            auto record = std::make_unique<CIconMapRecord>();
            record->m_strOldId = std::move(fields[0]);
            record->m_strOldName = std::move(fields[1]);
            record->m_strNewId = PadNewId(fields[2]);
            record->m_strNewName = std::move(fields[3]);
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
