// The map's character conversions, by the system: UTF-8 to UTF-16, and UTF-16 to code page 932.
#include <windows.h>

#include "files/map_encoding.h"

namespace tessival {

namespace {
constexpr UINT kShiftJis = 932;
}

void Utf8ToUtf16(std::string_view utf8, std::u16string& text) {
    text.clear();
    if (utf8.empty()) return;
    // Without MB_ERR_INVALID_CHARS an ill-formed sequence becomes U+FFFD, which fails its line.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) {
        text.push_back(static_cast<char16_t>(0xFFFD));
        return;
    }
    text.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), reinterpret_cast<wchar_t*>(text.data()),
                        length);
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
