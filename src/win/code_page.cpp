// The system's lead-byte table and character conversions, asked from Windows.
#include "win/code_page.h"

#include <windows.h>

namespace tessival {

namespace {
constexpr UINT kShiftJis = 932;
constexpr char16_t kReplacement = 0xFFFD;
} // namespace

unsigned SystemCodePage() {
    return GetACP();
}

const CLeadByteTable& SystemLeadBytes() {
    // Built on the first call and kept, so a scan costs one array lookup per byte. On a
    // single-byte code page no entry is set, and every byte counts as a character.
    static const CLeadByteTable table = [] {
        CLeadByteTable t;
        for (int b = 0; b < 256; ++b) t.m_bLead[b] = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(b)) != FALSE;
        return t;
    }();
    return table;
}

bool ToUtf16(unsigned codePage, std::string_view bytes, std::u16string& text) {
    text.clear();
    // MultiByteToWideChar rejects a zero length, so without this an empty input would be reported
    // as a failure.
    if (bytes.empty()) return true;
    const int count = static_cast<int>(bytes.size());
    // The first call only measures; the second fills a buffer of exactly that many UTF-16 units.
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), count, nullptr, 0);
    if (length <= 0) return false;
    text.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(codePage, 0, bytes.data(), count, reinterpret_cast<wchar_t*>(text.data()), length) ==
           length;
}

std::wstring ToWide(unsigned codePage, std::string_view bytes) {
    std::u16string text;
    // A failed conversion and an empty input both give an empty string.
    if (!ToUtf16(codePage, bytes, text)) return {};
    return std::wstring(text.begin(), text.end());
}

void Utf8ToUtf16(std::string_view utf8, std::u16string& text) {
    // A failed conversion leaves one U+FFFD, so Utf16ToCp932 refuses the text instead of accepting
    // it as empty.
    if (!ToUtf16(CP_UTF8, utf8, text) || (text.empty() && !utf8.empty())) text.assign(1, kReplacement);
}

bool Utf16ToCp932(std::u16string_view text, std::string& cp932) {
    cp932.clear();
    if (text.empty()) return true;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int count = static_cast<int>(text.size());
    // No best fit: ¥ (U+00A5) would otherwise become 5C, a backslash in an ID.
    BOOL usedDefault = FALSE;
    const int length =
        WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, wide, count, nullptr, 0, nullptr, &usedDefault);
    // A character without a Shift-JIS form still adds to the length, as the default character, so
    // only the flag reveals it.
    if (length <= 0 || usedDefault) return false;
    cp932.resize(static_cast<std::size_t>(length));
    usedDefault = FALSE;
    const int written =
        WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, wide, count, cp932.data(), length, nullptr, &usedDefault);
    if (written != length || usedDefault) {
        cp932.clear();
        return false;
    }
    return true;
}

} // namespace tessival
