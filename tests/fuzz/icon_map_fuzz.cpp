// libFuzzer target: the icon ID map parser, the trailing-separator helpers and the ID check,
// built natively with the Shift-JIS lead-byte table. Every property is checked against an
// independent model written from the map's and the paths' rules, not from the code under test.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/ansi_text.h"
#include "files/icon_map.h"
#include "files/path_utils.h"

namespace tessival {
// path_utils.cpp's one-argument overloads ask Windows for its table; natively the system's ANSI
// code page is taken to be 932, which the Wine test of the native table confirms on Windows.
const CLeadByteTable& SystemLeadBytes() { return Cp932LeadBytes(); }
} // namespace tessival

namespace {

using tessival::CLeadByteTable;

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "PROPERTY VIOLATED: %s", what);
    if (!detail.empty()) {
        std::fprintf(stderr, " [");
        for (unsigned char c : detail.substr(0, 200)) std::fprintf(stderr, "%02X", c);
        std::fprintf(stderr, "%s]", detail.size() > 200 ? "..." : "");
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

#define CHECK(cond, detail) \
    do {                    \
        if (!(cond)) Fail(#cond, detail); \
    } while (0)

// Shift-JIS lead bytes from the code page's definition, written out apart from ansi_text.cpp.
bool IsSjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Start offsets of the characters of s: a lead byte takes the next byte with it, unless it is last.
std::vector<std::size_t> CharStarts(std::string_view s, bool (*isLead)(unsigned char)) {
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    while (i < s.size()) {
        starts.push_back(i);
        i += (isLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    }
    return starts;
}

// Last character of s, as a view (empty for an empty s).
std::string_view LastChar(std::string_view s, bool (*isLead)(unsigned char)) {
    const auto starts = CharStarts(s, isLead);
    return starts.empty() ? std::string_view() : s.substr(starts.back());
}

bool EndsWithDanglingLead(std::string_view s) {
    const auto last = LastChar(s, IsSjisLead);
    return last.size() == 1 && IsSjisLead(static_cast<unsigned char>(last[0]));
}

bool IsDriveRootModel(std::string_view s, bool (*isLead)(unsigned char)) {
    if (LastChar(s, isLead) != "\\") return false;
    return LastChar(s.substr(0, s.size() - 1), isLead) == ":";
}

// ---- the icon ID map, modelled from its file rules ----

struct CModelRecord {
    std::string f[4];
};

constexpr std::string_view kWhite = " \t\r\n\v\f";

std::string Trim(std::string_view s) {
    while (!s.empty() && kWhite.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
    while (!s.empty() && kWhite.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
    return std::string(s);
}

// The reserved DOS device names, as Windows matches a file name's part before its first dot.
bool IsDeviceName(std::string_view id) {
    std::string_view base = id.substr(0, std::min(id.size(), id.find('.')));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$",
                                          "COM0", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                          "LPT0", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    for (const char* d : devices) {
        const std::string_view device(d);
        if (device.size() != base.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < base.size() && same; ++i) same = std::toupper(static_cast<unsigned char>(base[i])) == device[i];
        if (same) return true;
    }
    return false;
}

bool IdIsSafe(std::string_view id) {
    if (IsDeviceName(id)) return false;
    const std::string_view forbidden("\\/:\0", 4);
    for (std::size_t start : CharStarts(id, IsSjisLead)) {
        const bool single = !(IsSjisLead(static_cast<unsigned char>(id[start])) && start + 1 < id.size());
        if (single && forbidden.find(id[start]) != std::string_view::npos) return false;
    }
    return true;
}

// Returns the 1-based line that fails, or 0 when every row is taken.
std::size_t ModelParse(std::string_view bytes, std::vector<CModelRecord>& out) {
    std::vector<std::string> lines;
    std::string current;
    bool open = false;
    for (unsigned char c : bytes) {
        if (c == 0x1A) break;
        if (c == '\n') {
            if (!current.empty() && current.back() == '\r') current.pop_back();
            lines.push_back(current);
            current.clear();
            open = false;
        } else {
            current.push_back(static_cast<char>(c));
            open = true;
        }
    }
    if (open) lines.push_back(current);

    for (std::size_t n = 1; n < lines.size(); ++n) {
        std::vector<std::string> fields;
        std::string field;
        for (char c : lines[n]) {
            if (c == ',') {
                fields.push_back(Trim(field));
                field.clear();
            } else {
                field.push_back(c);
            }
        }
        fields.push_back(Trim(field));
        if (fields.size() < 4) return n + 1;
        CModelRecord r;
        r.f[0] = fields[0];
        r.f[1] = fields[1];
        r.f[2] = fields[2].size() < 5 ? "0" + fields[2] : fields[2];
        r.f[3] = fields[3];
        if (!IdIsSafe(r.f[0]) || !IdIsSafe(r.f[2])) return n + 1;
        out.push_back(r);
    }
    return 0;
}

void CheckMap(std::string_view bytes) {
    tessival::CRecordList records;
    // A record already in the list must survive: the loader empties the list itself, the parser appends.
    auto sentinel = std::make_unique<tessival::CIconMapRecord>();
    sentinel->m_strOldId = "sentinel";
    records.push_back(std::move(sentinel));

    std::size_t failedLine = 0;
    const bool ok = tessival::ParseIconMap(bytes, records, tessival::Cp932LeadBytes(), &failedLine);

    std::vector<CModelRecord> model;
    const std::size_t modelFailed = ModelParse(bytes, model);

    CHECK(!records.empty() && records[0]->m_strOldId == "sentinel", bytes);
    CHECK(ok == (modelFailed == 0), bytes);
    if (!ok) CHECK(failedLine == modelFailed && failedLine >= 2, bytes);
    // Rows before a refused row stay appended, and no row after it.
    CHECK(records.size() == model.size() + 1, bytes);

    for (std::size_t i = 0; i < model.size(); ++i) {
        const auto& r = *records[i + 1];
        CHECK(r.m_strOldId == model[i].f[0], bytes);
        CHECK(r.m_strOldName == model[i].f[1], bytes);
        CHECK(r.m_strNewId == model[i].f[2], bytes);
        CHECK(r.m_strNewName == model[i].f[3], bytes);
        CHECK(!r.m_bMissing, bytes);
        // Properties that hold whatever the model says.
        for (const std::string* s : {&r.m_strOldId, &r.m_strOldName, &r.m_strNewId, &r.m_strNewName}) {
            CHECK(s->find(',') == std::string::npos, bytes);
            CHECK(s->find('\n') == std::string::npos, bytes);
            CHECK(s->find('\x1A') == std::string::npos, bytes);
            if (!s->empty()) {
                CHECK(kWhite.find(s->front()) == std::string_view::npos, bytes);
                CHECK(kWhite.find(s->back()) == std::string_view::npos, bytes);
            }
        }
        // The new ID is padded once: short IDs gain exactly one leading zero.
        CHECK(!r.m_strNewId.empty() && r.m_strNewId.size() <= bytes.size() + 1, bytes);
        CHECK(r.m_strNewId.size() >= 5 || r.m_strNewId[0] == '0', bytes);
        // An ID never names a path outside its folder or a device; a byte 0x5C counts only as a
        // whole character.
        for (const std::string* id : {&r.m_strOldId, &r.m_strNewId}) {
            CHECK(IdIsSafe(*id), bytes);
            if (!id->empty()) CHECK(id->front() != '\\' && id->front() != '/' && id->front() != ':', bytes);
        }
    }

    // The same bytes give the same answer a second time (no state kept between loads).
    tessival::CRecordList again;
    CHECK(tessival::ParseIconMap(bytes, again, tessival::Cp932LeadBytes()) == ok, bytes);
    CHECK(again.size() == model.size(), bytes);
}

// ---- trailing separators ----

// The separator rules stated byte by byte, for a code page without double-byte characters.
std::string ByteAdd(const std::string& p) {
    if (p.size() >= 2 && p.compare(p.size() - 2, 2, ":\\") == 0) return p;
    if (p.empty() || p.back() != '\\') return p + '\\';
    return p;
}

std::string ByteStrip(const std::string& p) {
    if (p.size() >= 2 && p.compare(p.size() - 2, 2, ":\\") == 0) return p;
    if (!p.empty() && p.back() == '\\') return p.substr(0, p.size() - 1);
    return p;
}

void CheckSeparators(const std::string& p) {
    const CLeadByteTable& sjis = tessival::Cp932LeadBytes();
    static const CLeadByteTable none{};
    const std::string added = tessival::AddTrailingSeparator(p, sjis);
    const std::string stripped = tessival::StripTrailingSeparator(p, sjis);

    // Without double-byte characters the helpers are exactly the byte rules.
    CHECK(tessival::AddTrailingSeparator(p, none) == ByteAdd(p), p);
    CHECK(tessival::StripTrailingSeparator(p, none) == ByteStrip(p), p);
    bool anyLead = false;
    for (unsigned char c : p) anyLead = anyLead || IsSjisLead(c);
    if (!anyLead) {
        CHECK(added == ByteAdd(p), p);
        CHECK(stripped == ByteStrip(p), p);
    }

    // Add keeps the path and appends at most one backslash; Strip removes at most one.
    CHECK(added.compare(0, p.size(), p) == 0, p);
    CHECK(added.size() == p.size() || (added.size() == p.size() + 1 && added.back() == '\\'), p);
    CHECK(p.compare(0, stripped.size(), stripped) == 0, p);
    CHECK(stripped.size() == p.size() || (stripped.size() + 1 == p.size() && p.back() == '\\'), p);

    const std::string_view last = LastChar(p, IsSjisLead);
    const bool endsInSeparator = last == "\\";
    const bool driveRoot = IsDriveRootModel(p, IsSjisLead);
    if (driveRoot) {
        CHECK(added == p && stripped == p, p);
    }
    // A separator is removed only when it is a whole character and not a drive root's.
    CHECK((stripped.size() < p.size()) == (endsInSeparator && !driveRoot), p);
    CHECK((added.size() > p.size()) == !endsInSeparator, p);
    // A double-byte character ending in 0x5C is no separator: Add appends one, Strip keeps it.
    if (last.size() == 2 && last[1] == '\\') {
        CHECK(added == p + '\\' && stripped == p, p);
    }

    // A lead byte left dangling at the end swallows the appended backslash into one character;
    // no folder name ends that way, so the remaining rules hold for every other path.
    if (EndsWithDanglingLead(p)) return;
    CHECK(LastChar(added, IsSjisLead) == "\\", p);
    CHECK(tessival::AddTrailingSeparator(added, sjis) == added, p);
    if (last != ":") CHECK(tessival::StripTrailingSeparator(added, sjis) == (endsInSeparator ? stripped : p), p);
}

// ---- field splitting with any delimiter ----

void CheckSplit(std::string_view delimiter, std::string_view line) {
    std::vector<std::string> fields{"kept"};
    tessival::SplitFields(fields, std::string(line), std::string(delimiter));
    CHECK(fields.size() >= 2 && fields[0] == "kept", line);
    // The cut moves one byte past the delimiter's start, so there are never more fields than bytes + 1.
    CHECK(fields.size() - 1 <= line.size() + 1, line);
    if (delimiter.size() == 1) {
        std::size_t count = 0;
        for (char c : line) count += c == delimiter[0];
        CHECK(fields.size() - 1 == count + 1, line);
        for (std::size_t i = 1; i < fields.size(); ++i) CHECK(fields[i].find(delimiter[0]) == std::string::npos, line);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckMap(bytes);

    // The whole input, and each of its first lines, as a path (a Drawing folder from the
    // registry, or a folder built from an ID).
    CheckSeparators(std::string(bytes));
    std::size_t pos = 0;
    for (int n = 0; n < 16 && pos < bytes.size(); ++n) {
        std::size_t lf = bytes.find('\n', pos);
        if (lf == std::string_view::npos) lf = bytes.size();
        CheckSeparators(std::string(bytes.substr(pos, lf - pos)));
        pos = lf + 1;
    }

    // The first byte picks a delimiter length of 0 to 3; the delimiter and a line follow.
    if (size >= 1) {
        const std::size_t dlen = std::min<std::size_t>(data[0] & 3, size - 1);
        CheckSplit(bytes.substr(1, dlen), bytes.substr(1 + dlen));
    }
    return 0;
}
