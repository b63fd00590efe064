// Reading dialog templates, standard and extended.
#include "e2e/dialog_template.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>

namespace tessival::test {

// The class is narrowed one character at a time, which suits the ASCII names expected here. The
// text appears only as its length in UTF-16 units. The base is set back to decimal because
// std::hex would stay in force on the caller's stream.
std::ostream& operator<<(std::ostream& os, const CControl& c) {
    return os << "{id " << c.id << ", " << std::string(c.windowClass.begin(), c.windowClass.end()) << ", text of "
              << c.text.size() << " chars, " << c.x << "," << c.y << "," << c.cx << "," << c.cy << ", style 0x"
              << std::hex << c.style << std::dec << "}";
}

namespace {

// Takes what SzOrOrd returns, so the predefined class 0x0080 arrives as "#128" and becomes
// "button". Other ordinals pass through unchanged.
std::u16string ClassOf(std::u16string raw) {
    if (raw == u"#128") return u"button";
    if (raw == u"#130") return u"static";
    // Only ASCII is lowered: std::tolower is undefined for values that do not fit an unsigned
    // char.
    std::transform(raw.begin(), raw.end(), raw.begin(),
                   [](char16_t c) { return c < 128 ? static_cast<char16_t>(std::tolower(c)) : c; });
    return raw;
}

} // namespace

// Each read moves the reader on, so fields that are not kept must still be read, in template
// order.
CDialog ParseDialog(const std::string& bytes) {
    CTemplateReader r(bytes);
    CDialog d;
    const std::uint16_t first = r.Word(), second = r.Word();
    d.extended = first == 1 && second == 0xFFFF;
    std::uint16_t count = 0;
    if (d.extended) {
        r.Dword(); // help ID
        d.exStyle = r.Dword();
        d.style = r.Dword();
    } else {
        // A standard template has no signature: the two words already read are the low and high
        // halves of its style, so 0x00C0 and 0x80C8 give 0x80C800C0.
        d.style = first | (std::uint32_t(second) << 16);
        d.exStyle = r.Dword();
    }
    count = r.Word();
    r.Short();
    r.Short();
    d.cx = r.Short();
    d.cy = r.Short();
    r.SzOrOrd(); // menu
    r.SzOrOrd(); // class
    d.caption = r.SzOrOrd();
    // The font fields exist only with this style bit; reading them without it would eat into the
    // first control. A standard template has no charset, which then stays -1.
    if (d.style & DS_SETFONT) {
        d.pointSize = r.Word();
        if (d.extended) {
            r.Word(); // weight
            r.Byte(); // italic
            d.charset = r.Byte();
        }
        d.fontFace = r.SzOrOrd();
    }
    for (int i = 0; i < count && !r.Overran(); ++i) {
        // Each control starts on a DWORD boundary counted from the start of bytes: position 50
        // moves to 52, and 52 stays.
        r.AlignDword();
        CControl c{};
        if (d.extended) {
            r.Dword(); // help ID
            r.Dword(); // extended style
            c.style = r.Dword();
        } else {
            c.style = r.Dword();
            r.Dword();
        }
        c.x = r.Short();
        c.y = r.Short();
        c.cx = r.Short();
        c.cy = r.Short();
        c.id = d.extended ? r.Dword() : r.Word();
        c.windowClass = ClassOf(r.SzOrOrd());
        c.text = r.SzOrOrd();
        const std::uint16_t extra = r.Word();
        for (int k = 0; k < extra; ++k) r.Byte();
        d.controls.push_back(c);
    }
    // A short template is recorded as a failure, yet the partly filled dialog is still returned.
    EXPECT_FALSE(r.Overran()) << "template shorter than its fields";
    return d;
}

} // namespace tessival::test
