// Dialog templates read from a program's resources: the dialog's size, caption and font and
// each control's class, text, rectangle in dialog units and style.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace tessival::test {

// A reader over a dialog template: WORD-wise fields, strings or ordinals, DWORD alignment.
class CTemplateReader {
public:
    explicit CTemplateReader(const std::string& bytes) : m_bytes(bytes) {}
    std::uint16_t Word() {
        std::uint16_t v = 0;
        std::memcpy(&v, Take(2), 2);
        return v;
    }
    std::uint32_t Dword() {
        std::uint32_t v = 0;
        std::memcpy(&v, Take(4), 4);
        return v;
    }
    std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(*Take(1)); }
    // A string, "#n" for an ordinal, "" for none.
    std::u16string SzOrOrd() {
        const std::uint16_t first = Word();
        if (first == 0) return {};
        if (first == 0xFFFF) {
            const std::string n = std::to_string(Word());
            std::u16string ordinal(1, u'#');
            ordinal.append(n.begin(), n.end());
            return ordinal;
        }
        std::u16string s(1, static_cast<char16_t>(first));
        while (const std::uint16_t c = Word()) s += static_cast<char16_t>(c);
        return s;
    }
    void AlignDword() { m_pos = (m_pos + 3) & ~std::size_t(3); }
    bool Overran() const { return m_bOverran; }

private:
    const char* Take(std::size_t n) {
        static const char zeros[4] = {};
        if (m_pos + n > m_bytes.size()) {
            m_bOverran = true;
            return zeros;
        }
        const char* p = m_bytes.data() + m_pos;
        m_pos += n;
        return p;
    }
    const std::string& m_bytes;
    std::size_t m_pos = 0;
    bool m_bOverran = false;
};

struct CControl {
    std::uint32_t id;
    std::u16string windowClass; // lower case; "button" and "static" for the predefined ordinals
    std::u16string text;
    int x, y, cx, cy;
    std::uint32_t style;
    bool operator==(const CControl&) const = default;
};

std::ostream& operator<<(std::ostream& os, const CControl& c);

struct CDialog {
    bool extended = false;
    std::uint32_t style = 0, exStyle = 0;
    int cx = 0, cy = 0;
    std::u16string caption, fontFace;
    int pointSize = 0, charset = -1;
    std::vector<CControl> controls;
};

// The template's fields; a template shorter than its fields fails the current test.
CDialog ParseDialog(const std::string& bytes);

} // namespace tessival::test
