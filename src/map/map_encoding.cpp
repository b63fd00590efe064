// The map's encoding step on bytes alone (no Windows header), so that it builds natively for
// fuzzing with a model of the system's conversions.
#include "map/map_encoding.h"

#include "win/code_page.h"

namespace tessival {

namespace {

constexpr std::string_view kUtf8Bom("\xEF\xBB\xBF", 3);
constexpr std::string_view kUtf16LeBom("\xFF\xFE", 2);
constexpr std::string_view kUtf16BeBom("\xFE\xFF", 2);
constexpr char16_t kCtrlZ = 0x1A;
constexpr char16_t kReplacement = 0xFFFD;

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string text;
    text.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        const unsigned lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        text.push_back(static_cast<char16_t>(hi << 8 | lo));
    }
    // A lone last byte is half a character.
    if (bytes.size() % 2 != 0) text.push_back(kReplacement);
    return text;
}

} // namespace

bool IsWellFormedUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p != end) {
        const unsigned b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = 0;
        unsigned low = 0x80, high = 0xBF; // the allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;  // no overlong form
            if (b == 0xED) high = 0x9F; // no surrogate
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;  // no overlong form
            if (b == 0xF4) high = 0x8F; // nothing above U+10FFFF
        } else {
            return false; // a continuation byte, C0, C1 or F5 to FF cannot start a sequence
        }
        if (static_cast<std::size_t>(end - p) < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (std::size_t i = 2; i < length; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        p += length;
    }
    return true;
}

MapEncoding DetectMapEncoding(std::string_view bytes) {
    if (StartsWith(bytes, kUtf8Bom)) return MapEncoding::kUtf8Bom;
    if (StartsWith(bytes, kUtf16LeBom)) return MapEncoding::kUtf16Le;
    if (StartsWith(bytes, kUtf16BeBom)) return MapEncoding::kUtf16Be;
    bool multiByte = false;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            multiByte = true;
            break;
        }
    }
    return multiByte && IsWellFormedUtf8(bytes) ? MapEncoding::kUtf8 : MapEncoding::kBytes;
}

bool ConvertMapText(std::string_view bytes, MapEncoding encoding, std::string& sjis, std::size_t* failedLine) {
    std::u16string text;
    switch (encoding) {
    case MapEncoding::kUtf8Bom:
        Utf8ToUtf16(bytes.substr(kUtf8Bom.size()), text);
        break;
    case MapEncoding::kUtf8:
        Utf8ToUtf16(bytes, text);
        break;
    case MapEncoding::kUtf16Le:
        text = DecodeUtf16(bytes.substr(kUtf16LeBom.size()), false);
        break;
    case MapEncoding::kUtf16Be:
        text = DecodeUtf16(bytes.substr(kUtf16BeBom.size()), true);
        break;
    default:
        sjis.assign(bytes);
        return true;
    }
    // Ctrl-Z ends the text, as it does for the parser: nothing after it can fail the load.
    std::u16string_view view(text);
    view = view.substr(0, view.find(kCtrlZ));
    sjis.clear();
    if (Utf16ToCp932(view, sjis)) return true;

    // Some character has no Shift-JIS form: find its line, and keep the lines before it.
    std::size_t lineNumber = 1;
    std::string line;
    for (std::size_t start = 0; start < view.size(); ++lineNumber) {
        std::size_t lf = view.find(u'\n', start);
        if (lf == std::u16string_view::npos) lf = view.size();
        if (!Utf16ToCp932(view.substr(start, lf - start), line)) {
            sjis.clear();
            Utf16ToCp932(view.substr(0, start), sjis);
            if (failedLine) *failedLine = lineNumber;
            return false;
        }
        start = lf + 1;
    }
    // Every line alone converts but the whole did not: no system does that; blame the last line.
    if (failedLine) *failedLine = lineNumber > 1 ? lineNumber - 1 : 1;
    return false;
}

bool ParseIconMapFile(std::string_view fileBytes, CRecordList& records, const CLeadByteTable& lead,
                      CMapLoadResult* result) {
    CMapLoadResult local;
    CMapLoadResult& r = result ? *result : local;
    r = CMapLoadResult();
    const MapEncoding encoding = DetectMapEncoding(fileBytes);
    if (encoding == MapEncoding::kBytes) return ParseIconMap(fileBytes, records, lead, &r.m_nLine, &r.m_reason);

    std::string sjis;
    std::size_t unconvertible = 0;
    const bool converted = ConvertMapText(fileBytes, encoding, sjis, &unconvertible);
    // The lines before an unconvertible one are parsed first, so the first failing line is named.
    if (!ParseIconMap(sjis, records, lead, &r.m_nLine, &r.m_reason)) return false;
    if (converted) return true;
    r.m_reason = MapFailure::kNotShiftJis;
    r.m_nLine = unconvertible;
    return false;
}

} // namespace tessival
