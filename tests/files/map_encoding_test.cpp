// The map in the encodings users' editors write: which encoding a file is taken in, and that each
// loads to the records of the same map written in Shift-JIS, or fails on the line 932 cannot hold.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/fixture.h"
#include "map/icon_id_map.h"
#include "map/map_encoding.h"
#include "files/work_context.h"
#include "support/counting_progress.h"
#include "support/map_rows.h"
#include "support/test_folder.h"
#include "support/wine_paths.h"
#include "files/map_file.h"

namespace tessival {
namespace {

using test::CTestFolder;

std::string Bytes(std::u8string_view utf8) {
    return std::string(utf8.begin(), utf8.end());
}

std::string Utf8Bom(std::u8string_view utf8) {
    return "\xEF\xBB\xBF" + Bytes(utf8);
}

std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

TEST(MapEncoding, WhichEncodingAFileIsTakenIn) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string bytes;
        MapEncoding encoding;
    } cases[] = {
        {"empty", "", MapEncoding::kBytes},
        {"ASCII only", "h\r\n1,a,2,b\r\n", MapEncoding::kBytes},
        {"UTF-8 BOM", "\xEF\xBB\xBFh\r\n", MapEncoding::kUtf8Bom},
        {"UTF-8 BOM alone", "\xEF\xBB\xBF", MapEncoding::kUtf8Bom},
        {"UTF-16 LE BOM", "\xFF\xFEh\0"s, MapEncoding::kUtf16Le},
        {"UTF-16 BE BOM", "\xFE\xFF\0h"s, MapEncoding::kUtf16Be},
        {"UTF-8 without BOM", Bytes(u8"旧ID\r\n1,円,2,弧\r\n"), MapEncoding::kUtf8},
        {"UTF-8 four-byte sequence", Bytes(u8"h\n1,𠮷,2,b\n"), MapEncoding::kUtf8},
        {"Shift-JIS kanji and kana", "旧ID\r\n1,円,2,ソ表\r\n", MapEncoding::kBytes},
        // C3 BD is the UTF-8 form of U+00BD; the next byte C4 starts a sequence that a comma breaks.
        {"Shift-JIS half-width katakana", "h\n1,ﾃｽﾄ,2,b\n", MapEncoding::kBytes},
        {"overlong slash", "h\n1,\xC0\xAF,2,b\n", MapEncoding::kBytes},
        {"overlong three-byte form", "h\n\xE0\x81\xBF\n", MapEncoding::kBytes},
        {"encoded surrogate", "h\n\xED\xA0\x80\n", MapEncoding::kBytes},
        {"above U+10FFFF", "h\n\xF4\x90\x80\x80\n", MapEncoding::kBytes},
        {"sequence cut by the end", "h\n\xE5\x86", MapEncoding::kBytes},
        {"lone continuation byte", "h\n\x80\n", MapEncoding::kBytes},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectMapEncoding(c.bytes), c.encoding) << c.name;
}

// Every map the tools of this project write in Shift-JIS stays Shift-JIS: the demo's map and the
// fuzzer's Shift-JIS seeds, which are real-looking maps with Japanese names and IDs. The seeds
// named utf* are the same kind of map in the encodings of users' editors.
TEST(MapEncoding, ShiftJisMapsAreNeverTakenAsUtf8) {
    const std::string demo = test::IconMapBytes(test::DemoRows());
    EXPECT_EQ(DetectMapEncoding(demo), MapEncoding::kBytes) << "the demo's map";
    EXPECT_FALSE(IsWellFormedUtf8(demo));

    const std::string corpus = test::WindowsPathOf(TESSIVAL_FUZZ_CORPUS);
    int japanese = 0, other = 0;
    for (const std::string& name : test::ListFiles(corpus)) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".csv") continue;
        const std::string bytes = test::ReadBytes(corpus + "\\" + name).value_or("");
        if (name.rfind("utf", 0) == 0) {
            ++other;
            EXPECT_NE(DetectMapEncoding(bytes), MapEncoding::kBytes) << name;
            continue;
        }
        bool high = false;
        for (char c : bytes) high = high || static_cast<unsigned char>(c) >= 0x80;
        if (!high) continue;
        ++japanese;
        EXPECT_EQ(DetectMapEncoding(bytes), MapEncoding::kBytes) << name;
    }
    EXPECT_GE(japanese, 20) << "the seeds were not found in " << corpus;
    EXPECT_EQ(other, 5);
}

using test::Row;
using test::Rows;

class EncodedMap : public ::testing::Test {
protected:
    std::vector<Row> Load(const std::string& bytes, bool expectOk, CMapLoadResult* result = nullptr) {
        test::WriteBytes(m_map, bytes);
        EXPECT_EQ(LoadIconMap(m_work, result), expectOk);
        return Rows(m_work.m_records);
    }

    CTestFolder m_root{"encoding"};
    test::CCountingProgress m_progress;
    CWorkContext m_work{m_root.Dir(), m_progress};
    std::string m_map = m_root / "IconIDMap.csv";
};

// The compiler writes each form of the one text: Shift-JIS (the execution character set), UTF-8
// and UTF-16. Among the characters: trail byte 5C (表, ソ), half-width katakana, the ones whose
// Unicode form in code page 932 differs from plain JIS (～ ∥ － ￢: FF5E 2225 FF0D FFE2), and
// the NEC and IBM extensions (Ⅱ ① 髙).
#define MAP_TEXT                                                                                                       \
    "旧ID,旧名称,新ID,新名称\r\n"                                                                              \
    "101,円弧（3点）,1234,円弧～\r\n"                                                                          \
    "102,表示ソ,23456,ﾊﾝｶｸ\r\n"                                                                             \
    "103,Ⅱ①∥－￢,3456,髙\r\n"                                                                                 \
    "表,能,ソ,x\n"                                                                                                  \
    "\x1A"                                                                                                             \
    "after the end,no row"

TEST_F(EncodedMap, EveryEncodingLoadsTheRecordsOfTheShiftJisMap) {
    const std::vector<Row> sjis = Load(MAP_TEXT, true);
    ASSERT_EQ(sjis.size(), 4u);
    EXPECT_EQ(sjis[0].newName, "\x89\x7E\x8C\xCA\x81\x60") << "円弧～ in code page 932";
    EXPECT_EQ(sjis[3], (Row{"\x95\x5C", "\x94\x5C", "0\x83\x5C", "x"}));

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 with BOM", Utf8Bom(u8"" MAP_TEXT)},
        {"UTF-8 without BOM", Bytes(u8"" MAP_TEXT)},
        {"UTF-16 LE", Utf16(u"" MAP_TEXT, false)},
        {"UTF-16 BE", Utf16(u"" MAP_TEXT, true)},
    };
    for (const auto& c : cases) {
        CMapLoadResult result;
        EXPECT_EQ(Load(c.bytes, true, &result), sjis) << c.name;
        EXPECT_EQ(result.m_reason, MapFailure::kLoaded) << c.name;
    }
}

TEST_F(EncodedMap, ACharacterShiftJisCannotHoldFailsItsLine) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string bytes;
        std::size_t line;
        MapFailure reason;
        std::size_t rowsBefore;
    } cases[] = {
        {"emoji in a name, UTF-8 with BOM", Utf8Bom(u8"h\r\n1,a,2,b\r\n3,😀,4,d\r\n"), 3, MapFailure::kNotShiftJis, 1},
        {"emoji, UTF-8 without BOM", Bytes(u8"h\n1,円,2,b\n3,c,4,d\n5,e,6,😀\n"), 4, MapFailure::kNotShiftJis, 2},
        {"U+20BB7 in an ID, UTF-16 LE", Utf16(u"h\r\n𠮷,a,2,b\r\n", false), 2, MapFailure::kNotShiftJis, 0},
        {"U+20BB7, UTF-16 BE", Utf16(u"h\r\n1,a,2,b\r\n3,𠮷野家,4,d", true), 3, MapFailure::kNotShiftJis, 1},
        // Best fit would make ¥ the byte 5C: a backslash that leads the ID out of its folder.
        {"yen sign in an ID", Bytes(u8"h\n..¥..¥x,円,2,b\n"), 2, MapFailure::kNotShiftJis, 0},
        {"yen sign in a name", Utf8Bom(u8"h\n1,¥100,2,b\n"), 2, MapFailure::kNotShiftJis, 0},
        // The plain JIS forms of 8160 and 817C, as a Mac writes them: 932 has no place for them.
        {"wave dash U+301C", Utf8Bom(u8"h\n1,a,2,b\n3,〜,4,d\n"), 3, MapFailure::kNotShiftJis, 1},
        {"minus sign U+2212", Bytes(u8"h\n1,円−,2,b\n"), 2, MapFailure::kNotShiftJis, 0},
        {"lone surrogate", Utf16(u"h\n1,a,2,b\n3,"s + char16_t(0xD800) + u",4,d\n", false), 3, MapFailure::kNotShiftJis,
         1},
        {"ill-formed byte after a UTF-8 BOM", Utf8Bom(u8"h\n1,a,2,b\n") + "3,\xFF,4,d\n", 3, MapFailure::kNotShiftJis,
         1},
        {"odd length of UTF-16", Utf16(u"h\n1,a,2,b\n", false) + "x", 3, MapFailure::kNotShiftJis, 1},
        {"in the header", Utf8Bom(u8"旧ID😀\n1,a,2,b\n"), 1, MapFailure::kNotShiftJis, 0},
        // The first failing line is named, whatever the reason.
        {"unclosed quote before it", Utf8Bom(u8"h\n1,a,2,b\n\"3,c\n3,😀,4,d\n"), 3, MapFailure::kUnclosedQuote, 1},
        {"short row after it", Utf8Bom(u8"h\n1,😀,2,b\nshort\n"), 2, MapFailure::kNotShiftJis, 0},
        {"device before it", Bytes(u8"h\nCOM1,円,2,b\n3,😀,4,d\n"), 2, MapFailure::kDeviceId, 0},
        {"after Ctrl-Z it is never read", Utf8Bom(u8"h\n1,a,2,b\n\x1A😀\n"), 0, MapFailure::kLoaded, 1},
    };
    for (const auto& c : cases) {
        CMapLoadResult result;
        const std::vector<Row> rows = Load(c.bytes, c.line == 0, &result);
        EXPECT_EQ(result.m_nLine, c.line) << c.name;
        EXPECT_EQ(result.m_reason, c.reason) << c.name;
        EXPECT_EQ(rows.size(), c.rowsBefore) << c.name;
        for (const Row& row : rows)
            EXPECT_EQ((row.oldId + row.oldName + row.newName).find('?'), std::string::npos) << c.name;
    }
}

// The map is read on the window's thread when a switch starts: conversion must not make a large
// map slow to load.
TEST_F(EncodedMap, LargeUtf8Map) {
    constexpr int kRows = 40000;
    std::u8string text = u8"旧ID,旧名称,新ID,新名称\r\n";
    for (int i = 0; i < kRows; ++i) {
        const std::string id = std::to_string(i);
        text += std::u8string(id.begin(), id.end()) + u8",円弧" + std::u8string(id.begin(), id.end()) + u8"," +
                std::u8string(id.begin(), id.end()) + u8"1,表示ソ\r\n";
    }
    test::WriteBytes(m_map, Utf8Bom(text));
    LARGE_INTEGER frequency{}, start{}, end{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    ASSERT_TRUE(LoadIconMap(m_work));
    QueryPerformanceCounter(&end);
    const long long micros = (end.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart;
    std::printf("loading %d UTF-8 rows took %.1f ms\n", kRows, micros / 1000.0);
    RecordProperty("load_40000_utf8_rows_us", std::to_string(micros));
    ASSERT_EQ(m_work.m_records.size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(m_work.m_records.back()->m_strOldName, "円弧39999");
    EXPECT_EQ(m_work.m_records.back()->m_strNewName, "表示ソ");
}

} // namespace
} // namespace tessival
