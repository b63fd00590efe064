// libFuzzer target: the icon ID map parser, its encoding step, the trailing-separator helpers and
// the ID check, built natively with the Shift-JIS lead-byte table. Every property is checked
// against an independent model written from the map's and the paths' rules, not from the code
// under test. The system's character conversions are modelled with iconv.
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "win/ansi_text.h"
#include "map/icon_id_map.h"
#include "map/map_encoding.h"
#include "win/path.h"

namespace {

// One iconv conversion of the whole input; false on any character it cannot convert, or on an
// incomplete one at the end. *stop (when given) receives how many input bytes were converted.
bool Iconv(const char* to, const char* from, std::string_view in, std::string& out, std::size_t* stop = nullptr) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
    out.assign(in.size() * 4 + 16, '\0');
    char* inp = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outp = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    if (stop) *stop = in.size() - inLeft;
    return r != static_cast<std::size_t>(-1) && inLeft == 0;
}

std::u16string FromUtf16Le(std::string_view bytes) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

std::string ToUtf16Le(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

} // namespace

namespace tessival {
// path_utils.cpp's one-argument overloads ask Windows for its table; natively the system's ANSI
// code page is taken to be 932, which the Wine test of the native table confirms on Windows.
const CLeadByteTable& SystemLeadBytes() {
    return Cp932LeadBytes();
}

// The system's conversions, modelled with iconv. MultiByteToWideChar without MB_ERR_INVALID_CHARS
// turns an ill-formed sequence into U+FFFD.
void Utf8ToUtf16(std::string_view utf8, std::u16string& text) {
    text.clear();
    while (!utf8.empty()) {
        std::string out;
        std::size_t done = 0;
        const bool whole = Iconv("UTF-16LE", "UTF-8", utf8, out, &done);
        text += FromUtf16Le(out);
        if (whole) break;
        text.push_back(static_cast<char16_t>(0xFFFD));
        utf8.remove_prefix(done + 1);
    }
}

// WC_NO_BEST_FIT_CHARS: a character converts only when code page 932 gives it back. glibc's CP932
// also takes one-way mappings (U+00A5 to 5C, U+2212 to 817C), which the round trip refuses.
bool Utf16ToCp932(std::u16string_view text, std::string& cp932) {
    cp932.clear();
    const std::string le = ToUtf16Le(text);
    std::string back;
    if (!Iconv("CP932", "UTF-16LE", le, cp932) || !Iconv("UTF-16LE", "CP932", cp932, back) || back != le) {
        cp932.clear();
        return false;
    }
    return true;
}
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

#define CHECK(cond, detail)                                                                                            \
    do {                                                                                                               \
        if (!(cond)) Fail(#cond, detail);                                                                              \
    } while (0)

// Shift-JIS lead bytes from the code page's definition, written out apart from ansi_text.cpp.
bool IsSjisLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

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
    bool later = false; // text in a field after the fourth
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
    static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$", "COM0", "COM1", "COM2",
                                          "COM3", "COM4", "COM5", "COM6", "COM7",   "COM8",    "COM9", "LPT0", "LPT1",
                                          "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",   "LPT7",    "LPT8", "LPT9"};
    for (const char* d : devices) {
        const std::string_view device(d);
        if (device.size() != base.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < base.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(base[i])) == device[i];
        if (same) return true;
    }
    return false;
}

bool HasPathChar(std::string_view id) {
    const std::string_view forbidden("\\/:\0", 4);
    for (std::size_t start : CharStarts(id, IsSjisLead)) {
        const bool single = !(IsSjisLead(static_cast<unsigned char>(id[start])) && start + 1 < id.size());
        if (single && forbidden.find(id[start]) != std::string_view::npos) return true;
    }
    return false;
}

bool IdIsSafe(std::string_view id) {
    return !IsDeviceName(id) && !HasPathChar(id);
}

using tessival::MapFailure;

// A line cut into fields as spreadsheets quote them, one byte at a time: a field whose first
// byte after white space is a quote runs to the closing quote, "" inside is one quote, and only
// white space may stand between the closing quote and the next comma.
MapFailure ModelFields(std::string_view line, std::vector<std::string>& fields) {
    enum { kStart, kPlain, kQuoted, kQuoteSeen, kClosed } state = kStart;
    std::string field;
    for (char c : line) {
        const bool white = kWhite.find(c) != std::string_view::npos;
        switch (state) {
        case kStart:
        case kPlain:
            if (c == ',') {
                fields.push_back(Trim(field));
                field.clear();
                state = kStart;
            } else if (c == '"' && state == kStart) {
                field.clear(); // the white space before it
                state = kQuoted;
            } else {
                field.push_back(c);
                if (!white) state = kPlain;
            }
            break;
        case kQuoted:
            if (c == '"')
                state = kQuoteSeen;
            else
                field.push_back(c);
            break;
        case kQuoteSeen:
        case kClosed:
            if (c == '"' && state == kQuoteSeen) {
                field.push_back('"');
                state = kQuoted;
            } else if (c == ',') {
                fields.push_back(Trim(field));
                field.clear();
                state = kStart;
            } else if (white) {
                state = kClosed;
            } else {
                return MapFailure::kTextAfterQuote;
            }
            break;
        }
    }
    if (state == kQuoted) return MapFailure::kUnclosedQuote;
    fields.push_back(Trim(field));
    return MapFailure::kLoaded;
}

bool Digits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Why a row of fewer than four fields is refused: tabs, then full-width commas as whole characters.
MapFailure ModelShortRow(std::string_view line) {
    if (line.find('\t') != std::string_view::npos) return MapFailure::kTabSeparated;
    for (std::size_t start : CharStarts(line, IsSjisLead)) {
        const std::string_view c = line.substr(start, 2);
        if (c.size() == 2 && IsSjisLead(static_cast<unsigned char>(c[0])) && (c == "\x81\x41" || c == "\x81\x43"))
            return MapFailure::kFullWidthComma;
    }
    return MapFailure::kFewFields;
}

MapFailure ModelId(std::string_view id) {
    if (HasPathChar(id)) return MapFailure::kPathInId;
    return IsDeviceName(id) ? MapFailure::kDeviceId : MapFailure::kLoaded;
}

struct CModelResult {
    std::size_t line = 0; // 1-based; 0 when every row is taken
    MapFailure reason = MapFailure::kLoaded;
};

CModelResult ModelParse(std::string_view bytes, std::vector<CModelRecord>& out) {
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

    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::string> fields;
        const MapFailure cut = ModelFields(lines[n], fields);
        if (n == 0) {
            // The header is skipped unless its old and new ID are numbers.
            if (cut == MapFailure::kLoaded && fields.size() >= 3 && Digits(fields[0]) && Digits(fields[2]))
                return {1, MapFailure::kNoHeader};
            continue;
        }
        if (cut != MapFailure::kLoaded) return {n + 1, cut};
        if (std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); })) continue;
        if (fields.size() < 4) return {n + 1, ModelShortRow(lines[n])};
        CModelRecord r;
        for (std::size_t i = 4; i < fields.size(); ++i)
            if (!fields[i].empty()) r.later = true;
        r.f[0] = fields[0];
        r.f[1] = fields[1];
        r.f[2] = fields[2].size() < 5 ? "0" + fields[2] : fields[2];
        r.f[3] = fields[3];
        MapFailure id = ModelId(r.f[0]);
        if (id == MapFailure::kLoaded) id = ModelId(r.f[2]);
        if (id != MapFailure::kLoaded) return {n + 1, id};
        out.push_back(r);
    }
    return {};
}

void CheckMap(std::string_view bytes) {
    tessival::CRecordList records;
    // A record already in the list must survive: the loader empties the list itself, the parser appends.
    auto sentinel = std::make_unique<tessival::CIconMapRecord>();
    sentinel->m_strOldId = "sentinel";
    records.push_back(std::move(sentinel));

    std::size_t failedLine = 0;
    MapFailure reason = MapFailure::kLoaded;
    const bool ok = tessival::ParseIconMap(bytes, records, tessival::Cp932LeadBytes(), &failedLine, &reason);

    std::vector<CModelRecord> model;
    const CModelResult modelResult = ModelParse(bytes, model);

    CHECK(!records.empty() && records[0]->m_strOldId == "sentinel", bytes);
    CHECK(ok == (modelResult.line == 0), bytes);
    if (!ok) CHECK(failedLine == modelResult.line && reason == modelResult.reason, bytes);
    // Only a row standing where the header belongs fails on line 1.
    if (!ok) CHECK((failedLine == 1) == (reason == MapFailure::kNoHeader), bytes);
    // Rows before a refused row stay appended, and no row after it.
    CHECK(records.size() == model.size() + 1, bytes);

    for (std::size_t i = 0; i < model.size(); ++i) {
        const auto& r = *records[i + 1];
        CHECK(r.m_strOldId == model[i].f[0], bytes);
        CHECK(r.m_strOldName == model[i].f[1], bytes);
        CHECK(r.m_strNewId == model[i].f[2], bytes);
        CHECK(r.m_strNewName == model[i].f[3], bytes);
        CHECK(r.m_bTextAfterFourth == model[i].later, bytes);
        CHECK(!r.m_bMissing, bytes);
        // Properties that hold whatever the model says.
        for (const std::string* s : {&r.m_strOldId, &r.m_strOldName, &r.m_strNewId, &r.m_strNewName}) {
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

// ---- the encoding step ----

struct CParsed {
    bool ok = false;
    tessival::CMapLoadResult result;
    std::vector<std::string> fields; // every record's four fields, in order
    bool operator==(const CParsed&) const = default;
};

CParsed Parsed(bool ok, const tessival::CMapLoadResult& result, const tessival::CRecordList& records) {
    CParsed p{ok, result, {}};
    for (const auto& r : records)
        for (const std::string* f : {&r->m_strOldId, &r->m_strOldName, &r->m_strNewId, &r->m_strNewName})
            p.fields.push_back(*f);
    return p;
}

// The Shift-JIS parser on S.
CParsed ParseShiftJis(std::string_view sjis) {
    tessival::CRecordList records;
    tessival::CMapLoadResult result;
    const bool ok =
        tessival::ParseIconMap(sjis, records, tessival::Cp932LeadBytes(), &result.m_nLine, &result.m_reason);
    return Parsed(ok, ok ? tessival::CMapLoadResult() : result, records);
}

CParsed ParseFile(std::string_view bytes) {
    tessival::CRecordList records;
    tessival::CMapLoadResult result;
    const bool ok = tessival::ParseIconMapFile(bytes, records, tessival::Cp932LeadBytes(), &result);
    return Parsed(ok, result, records);
}

bool HasHighByte(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

void CheckEncodings(std::string_view bytes) {
    using tessival::MapEncoding;
    // Which encoding a file is taken in: BOMs first, then UTF-8 as iconv validates it.
    MapEncoding expected = tessival::MapEncoding::kBytes;
    std::string ignored;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        expected = tessival::MapEncoding::kUtf8Bom;
    else if (bytes.substr(0, 2) == "\xFF\xFE")
        expected = tessival::MapEncoding::kUtf16Le;
    else if (bytes.substr(0, 2) == "\xFE\xFF")
        expected = tessival::MapEncoding::kUtf16Be;
    else if (HasHighByte(bytes) && Iconv("UTF-16LE", "UTF-8", bytes, ignored))
        expected = tessival::MapEncoding::kUtf8;
    CHECK(tessival::DetectMapEncoding(bytes) == expected, bytes);
    // A file read byte for byte is parsed exactly as the Shift-JIS parser parses it.
    if (expected == tessival::MapEncoding::kBytes) CHECK(ParseFile(bytes) == ParseShiftJis(bytes), bytes);

    // The input as a Shift-JIS map: its text, and S, the same map written in Shift-JIS.
    std::string le;
    if (!Iconv("UTF-16LE", "CP932", bytes, le)) return;
    const std::u16string text = FromUtf16Le(le);
    std::string sjis;
    CHECK(tessival::Utf16ToCp932(text, sjis), bytes);
    const CParsed reference = ParseShiftJis(sjis);
    const std::string_view sjisText = std::string_view(sjis).substr(0, sjis.find('\x1A'));

    std::string utf8;
    CHECK(Iconv("UTF-8", "UTF-16LE", le, utf8), bytes);
    std::string be;
    for (std::size_t i = 0; i + 1 < le.size(); i += 2) be += std::string{le[i + 1], le[i]};
    const std::string forms[] = {"\xEF\xBB\xBF" + utf8, utf8, "\xFF\xFE" + le, "\xFE\xFF" + be};
    for (const std::string& form : forms) {
        // A converted map parses to the records of S, failing on the same line for the same reason.
        CHECK(ParseFile(form) == reference, form);
        const MapEncoding encoding = tessival::DetectMapEncoding(form);
        if (encoding == tessival::MapEncoding::kBytes) {
            CHECK(!HasHighByte(sjis), form); // only a map of ASCII alone stays bytes
            continue;
        }
        std::string converted;
        std::size_t line = 0;
        CHECK(tessival::ConvertMapText(form, encoding, converted, &line), form);
        CHECK(converted == sjisText, form);
    }

    // A character 932 cannot hold, put in at a place the input picks: the load fails on its line,
    // unless a line before it fails first or Ctrl-Z ends the text before it.
    static const std::u16string kUnheld[] = {u"\u00A5",     u"\u301C",
                                             u"\u2212",     u"\U0001F600",
                                             u"\U00020BB7", std::u16string(1, static_cast<char16_t>(0xDC00))};
    std::size_t hash = 0;
    for (unsigned char c : bytes) hash = hash * 131 + c;
    const std::size_t at = hash % (text.size() + 1);
    std::u16string spoiled = text;
    spoiled.insert(at, kUnheld[hash / 7 % std::size(kUnheld)]);
    const std::u16string_view before = std::u16string_view(text).substr(0, at);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), u'\n'));
    CParsed expectedSpoiled = reference;
    if (before.find(static_cast<char16_t>(0x1A)) == std::u16string_view::npos &&
        (reference.ok || reference.result.m_nLine >= line)) {
        // The rows of the lines before it are taken.
        std::size_t cut = 0;
        for (std::size_t n = 1; n < line; ++n) cut = sjis.find('\n', cut) + 1;
        expectedSpoiled = ParseShiftJis(std::string_view(sjis).substr(0, cut));
        expectedSpoiled.ok = false;
        expectedSpoiled.result = {tessival::MapFailure::kNotShiftJis, line};
    }
    const std::string spoiledLe = ToUtf16Le(spoiled);
    std::string spoiledUtf8;
    const bool hasUtf8 = Iconv("UTF-8", "UTF-16LE", spoiledLe, spoiledUtf8); // not for a lone surrogate
    CHECK(ParseFile("\xFF\xFE" + spoiledLe) == expectedSpoiled, spoiledLe);
    if (hasUtf8) CHECK(ParseFile("\xEF\xBB\xBF" + spoiledUtf8) == expectedSpoiled, spoiledUtf8);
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
    CheckEncodings(bytes);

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
