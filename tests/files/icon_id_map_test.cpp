// The icon ID map: field splitting, new-ID padding, and loading real files into records.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "win/handles.h"
#include "map/icon_id_map.h"
#include "win/path.h"
#include "files/work_context.h"
#include "support/counting_progress.h"
#include "support/map_rows.h"
#include "support/hold_open.h"
#include "support/test_folder.h"
#include "win/file_system.h"
#include "files/map_file.h"

namespace tessival {
namespace {

using test::CTestFolder;
using Fields = std::vector<std::string>;

// Each row gives a line, a delimiter and the fields to be appended. N delimiters give N+1 fields,
// so an empty line still yields one empty field and ",,," yields four. White space is stripped
// from both ends of a field, line ends included, and a quote is kept as an ordinary character:
// "1,2" in quotes splits in two.
TEST(IconMap, SplitFields) {
    const struct {
        const char* line;
        const char* delimiter;
        Fields fields;
    } cases[] = {
        {"a, b ,c,d", ",", {"a", "b", "c", "d"}},
        {"", ",", {""}},
        {"a,", ",", {"a", ""}},
        {",,,", ",", {"", "", "", ""}},
        {" \t\v\f x \r\n", ",", {"x"}},
        {"\"1,2\",x", ",", {"\"1", "2\"", "x"}},            // no quoting
        {"表,ソ ,\x81\x40", ",", {"表", "ソ", "\x81\x40"}}, // trail bytes 5C and 40 stay
        // The next search starts one byte past the delimiter's start; the rest is stripped.
        {"a::b", "::", {"a", "b"}},
        {"a::b::c", "::", {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        // The list starts with an entry of its own because SplitFields appends to what it is
        // given. For "a," the result must be kept, a and an empty field; a version that cleared
        // the list first would fail every row.
        Fields fields{"kept"};
        SplitFields(fields, c.line, c.delimiter);
        Fields expected{"kept"};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(fields, expected) << "line: " << c.line;
    }
}

// An ID of up to four bytes gets a single zero in front, whatever its length: "123" becomes "0123"
// and not "00123", and an empty ID becomes "0". From five bytes on it stays as it is, so padding
// "1234" a second time would change nothing.
TEST(IconMap, PadNewIdAddsOneZeroOnce) {
    const struct {
        const char* id;
        const char* padded;
    } cases[] = {
        {"1234", "01234"},  {"123", "0123"},      {"", "0"},
        {"12345", "12345"}, {"123456", "123456"}, {"ソ", "0ソ"}, // bytes, not characters
    };
    for (const auto& c : cases) EXPECT_EQ(PadNewId(c.id), c.padded) << c.id;
}

using test::Row;
using test::Rows;

// Gives each test its own program folder, work context and map path. The tests write bytes to
// m_map, call LoadIconMap on m_work and read the outcome from m_work.m_records, which lives
// through several loads within one test.
class MapFile : public ::testing::Test {
protected:
    CTestFolder m_root{"機能"}; // a program folder whose name ends in the trail byte 5C
    test::CCountingProgress m_progress;
    // Members are initialised in the order they are declared, so m_root and m_progress must stay
    // above this line, which takes both.
    CWorkContext m_work{m_root.Dir(), m_progress};
    // LoadIconMap receives the work context and no path. Folder and file name here must therefore
    // match what it looks for itself, or the tests would write one file and load another.
    std::string m_map = m_root / "IconIDMap.csv";
};

// What a file's bytes load as: the lines a map refuses are ParserNamesTheLineAndTheReason's.
TEST_F(MapFile, FileContentsToRecords) {
    const struct {
        const char* name;
        std::string bytes;
        // Old ID, old name, new ID and new name, in file order. The new ID is written here as it
        // is after padding, so "2" in the bytes is "02" in the row.
        std::vector<Row> rows;
    } cases[] = {
        {"Japanese rows, CR LF",
         "旧,名,新,名\r\n101,円,1234,円弧\r\n102,線,23456,直線\r\n",
         {{"101", "円", "01234", "円弧"}, {"102", "線", "23456", "直線"}}},
        {"bare LF",
         "h\n101,円,1234,円弧\n102,線,23456,直線\n",
         {{"101", "円", "01234", "円弧"}, {"102", "線", "23456", "直線"}}},
        {"last line without line end", "h\n1,a,2,b", {{"1", "a", "02", "b"}}},
        {"empty fields after the fourth, as a wider sheet writes them",
         "h\n1,a,2,b,, \"\" ,\n",
         {{"1", "a", "02", "b"}}},
        // Fields after the fourth are ignored: users keep notes there.
        {"text after the fourth field", "h\n1,a,2,b\n3,c,4,d,extra\n", {{"1", "a", "02", "b"}, {"3", "c", "04", "d"}}},
        {"a notes column, quoted and plain",
         "旧ID,旧名称,新ID,新名称,メモ\r\n101,円,1234,円弧,\"確認済み, 2月\"\r\n102,線,23456,直線,要確認,,表\r\n",
         {{"101", "円", "01234", "円弧"}, {"102", "線", "23456", "直線"}}},
        // A name with an unquoted comma moves the fields after it: loaded as it stands.
        {"name with an unquoted comma", "h\n101,円弧,中心,1001,円弧\n", {{"101", "円弧", "0中心", "1001"}}},
        // Blank rows of every form map nothing and are passed over, as spreadsheets write them.
        {"blank rows",
         "h\n1,a,2,b\n\n \t\n,,,\n\"\",\"\",\"\",\"\"\n , ,\"  \"\n3,c,4,d\n\n",
         {{"1", "a", "02", "b"}, {"3", "c", "04", "d"}}},
        {"blank rows only", "h\r\n,,,\r\n\r\n", {}},
        {"spaces around the new ID", "h\n 7 , x , 1234 ,\ty \r\n", {{"7", "x", "01234", "y"}}},
        // Quoted fields as Excel and Calc write them; a quote inside an unquoted field stays.
        {"every field quoted",
         "\"旧ID\",\"旧名称\",\"新ID\",\"新名称\"\r\n\"01001\",\"線分\",\"1001\",\"線分\"\r\n",
         {{"01001", "線分", "01001", "線分"}}},
        {"comma and doubled quotes inside quotes",
         "h\n101,\"円弧,中心\",1001,\"寸法\"\"水平\"\"\"\n",
         {{"101", "円弧,中心", "01001", "寸法\"水平\""}}},
        {"only quotes",
         "h\n"
         R"(1,"""""",2,"""")",
         {{"1", "\"\"", "02", "\""}}},
        {"white space around and inside quotes", "h\n \" 7 \" ,\" x y \"\t,\"\",b\n", {{"7", "x y", "0", "b"}}},
        {"trail byte 5C before the closing quote",
         "h\n\"表\",\"ソ\",\"機能\",\"a,ソ\"\n",
         {{"表", "ソ", "0機能", "a,ソ"}}},
        {"a quote inside an unquoted field", "h\n1,a\"b,2,c\"\n", {{"1", "a\"b", "02", "c\""}}},
        {"same new ID twice", "h\n1,a,5,b\n2,c,5,d\n", {{"1", "a", "05", "b"}, {"2", "c", "05", "d"}}},
        {"Ctrl-Z after the last line end", "h\n1,a,2,b\n\x1A", {{"1", "a", "02", "b"}}},
        {"Ctrl-Z ends the text", "h\n1,a,2,b\x1A\nshort\n", {{"1", "a", "02", "b"}}},
        {"empty file", "", {}},
        {"header only", "h", {}},
        {"header only, with line end", "h\r\n", {}},
        {"CR not before LF stays", "h\n1,a\rb,2,c\n", {{"1", "a\rb", "02", "c"}}},
        {"blank last line", "h\n1,a,2,b\n\n", {{"1", "a", "02", "b"}}},
        {"blank last line, CR LF", "h\r\n1,a,2,b\r\n\r\n", {{"1", "a", "02", "b"}}},
        {"IDs ending in trail byte 5C", "h\n機能,a,ソ表,b\n", {{"機能", "a", "0ソ表", "b"}}},
        {"names are free", "h\n1,..\\a:b/c,2,C:\\d\n", {{"1", "..\\a:b/c", "02", "C:\\d"}}},
    };
    for (const auto& c : cases) {
        test::WriteBytes(m_map, c.bytes);
        // Success is expected for every case, even for an empty file or a lone header: a map
        // without rows is valid and loads as an empty list.
        EXPECT_TRUE(LoadIconMap(m_work)) << c.name;
        // Comparing whole lists also checks order and duplicates. Two rows with the same new ID
        // must both be there, in the order of the file.
        EXPECT_EQ(Rows(m_work.m_records), c.rows) << c.name;
    }
}

TEST(IconMap, ParserNamesTheLineAndTheReason) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string bytes;
        std::size_t line; // 0: loaded
        // Goes with the line: kLoaded where the line is 0, otherwise the rule that the refused
        // line breaks first. A line with an unclosed quote and too few fields reports the quote.
        MapFailure reason;
        // Left out where nothing is loaded: the refused line is the first row or the header, or
        // the file holds a header alone.
        std::size_t records = 0; // those loaded, or those before the refused line
    } cases[] = {
        {"every row taken", "h\r\n1,a,2,b\r\n", 0, MapFailure::kLoaded, 1},
        {"three fields", "h\n1,a,2,b\n1,a,2\n", 3, MapFailure::kFewFields, 1},
        {"short row in the middle", "h\n1,a,2,b\n3,c,4\n5,d,6,e\n", 3, MapFailure::kFewFields, 1},
        {"one field", "h\nshort\n", 2, MapFailure::kFewFields},
        {"three fields, one quoted with a comma", "h\n1,\"a,b\",2\n", 2, MapFailure::kFewFields},
        {"blank rows passed over still count as lines", "h\n\n,,,\n\"\",\"\"\n1,a\n", 5, MapFailure::kFewFields},
        // A quote runs to its closing quote on the same line, and only a comma may follow it.
        {"unclosed quote", "h\n1,a,2,b\n3,\"c,4,d\n", 3, MapFailure::kUnclosedQuote, 1},
        {"line break inside a quoted cell", "h\n1,\"a\r\nb\",2,c\r\n", 2, MapFailure::kUnclosedQuote},
        {"lone quote at the line's end", "h\n1,a,2,\"\n", 2, MapFailure::kUnclosedQuote},
        {"doubled quote that closes nothing", "h\n1,a,2,\"b\"\"\n", 2, MapFailure::kUnclosedQuote},
        {"quoting checked before the field count", "h\n\"1,a\n", 2, MapFailure::kUnclosedQuote},
        {"text after the closing quote", "h\n1,\"a\"b,2,c\n", 2, MapFailure::kTextAfterQuote},
        {"inner quote not doubled", "h\n1,\"寸法\"水平\"\",2,c\n", 2, MapFailure::kTextAfterQuote},
        {"second quoted part", "h\n1,a,2,\"b\" \"c\"\n", 2, MapFailure::kTextAfterQuote},
        // Text after the fourth field is ignored, but its quoting is read like any field's.
        {"five fields", "h\n1,a,2,b,x\n", 0, MapFailure::kLoaded, 1},
        {"text in the seventh field", "h\n1,a,2,b,,,x\n", 0, MapFailure::kLoaded, 1},
        {"quoted text after the fourth field", "h\n1,a,2,b,\"\"\"\"\n", 0, MapFailure::kLoaded, 1},
        {"unclosed quote after the fourth field", "h\n1,a,2,b,\"x\n", 2, MapFailure::kUnclosedQuote},
        {"text after a quote after the fourth field", "h\n1,a,2,b,\"x\"y\n", 2, MapFailure::kTextAfterQuote},
        // A first line whose old and new ID are numbers is a row: the header line is missing.
        {"no header", "101,線分,1001,線分\r\n102,円,1002,円\r\n", 1, MapFailure::kNoHeader},
        {"no header, quoted", "\"101\",\"線分\",\"01001\",\"線分\"\n", 1, MapFailure::kNoHeader},
        {"no header, spaces and three fields", " 0 ,x, 12 \n", 1, MapFailure::kNoHeader},
        {"header with a number in one ID column only", "101,線分,新ID,線分\n1,a,2,b\n", 0, MapFailure::kLoaded, 1},
        {"header of digits and letters", "101a,線分,1001,線分\n", 0, MapFailure::kLoaded},
        {"header of two fields", "101,1001\n", 0, MapFailure::kLoaded},
        {"header with an unclosed quote", "\"101,a,1001,b\n1,a,2,b\n", 0, MapFailure::kLoaded, 1},
        {"header of full-width digits", "１０１,a,１００１,b\n", 0, MapFailure::kLoaded},
        // Fewer than four fields, in the words of the editor that wrote them.
        {"full-width commas", "h\n101、円、1234、円弧\n", 2, MapFailure::kFullWidthComma},
        {"full-width commas of the other form", "h\n101，円，1234，円弧\n", 2, MapFailure::kFullWidthComma},
        {"a 0x81 trail byte is no full-width comma", "h\n\x88\x81\x41\n", 2, MapFailure::kFewFields},
        {"tab-separated, as Excel's Unicode text", "h\n101\t円\t1234\t円弧\n", 2, MapFailure::kTabSeparated},
        // IDs become file names: none may reach outside its icon folder.
        {"old ID with backslash", "h\n1,a,2,b\n..\\..\\Windows\\x,a,2,b\n", 3, MapFailure::kPathInId, 1},
        {"quoted old ID with backslash", "h\n\"..\\x\",a,2,b\n", 2, MapFailure::kPathInId},
        {"new ID with backslash", "h\n1,a,..\\x,b\n", 2, MapFailure::kPathInId},
        {"lone backslash as new ID", "h\n1,a,\\,b\n", 2, MapFailure::kPathInId},
        {"old ID with slash", "h\n../x,a,2,b\n", 2, MapFailure::kPathInId},
        {"new ID with slash", "h\n1,a,a/b,b\n", 2, MapFailure::kPathInId},
        {"old ID with colon", "h\nC:x,a,2,b\n", 2, MapFailure::kPathInId},
        {"new ID naming a stream", "h\n1,a,2,b\n1,a,12345:s,b\n", 3, MapFailure::kPathInId, 1},
        {"old ID with NUL", "h\n1\0x,a,2,b\n"s, 2, MapFailure::kPathInId},
        // Device names would open the device, not a bitmap: whatever the case, with an extension
        // or spaces before it.
        {"old ID naming a device", "h\nNUL,a,2,b\n", 2, MapFailure::kDeviceId},
        {"con", "h\ncon,a,1234,b\n", 2, MapFailure::kDeviceId},
        {"Aux", "h\nAux,a,1234,b\n", 2, MapFailure::kDeviceId},
        {"COM1", "h\nCOM1,a,1234,b\n", 2, MapFailure::kDeviceId},
        {"LPT9", "h\nLPT9,a,1234,b\n", 2, MapFailure::kDeviceId},
        {"CONOUT$", "h\nCONOUT$,a,1234,b\n", 2, MapFailure::kDeviceId},
        {"new ID NUL.a", "h\n101,a,NUL.a,b\n", 2, MapFailure::kDeviceId},
        {"new ID com1 .x", "h\n101,a,com1 .x,b\n", 2, MapFailure::kDeviceId},
        {"prn  .bmp", "h\nprn  .bmp,a,1234,b\n", 2, MapFailure::kDeviceId},
        {"quoted new ID naming a device", "h\n1,a,\" COM1.x \",b\n", 2, MapFailure::kDeviceId},
        {"new ID naming a device", "h\n1,a,2,b\n2,c,4,d\n3,e,COM1.x,f\n", 4, MapFailure::kDeviceId, 2},
        {"old ID checked before the new ID", "h\nCON,a,x\\y,b\n", 2, MapFailure::kDeviceId},
        {"first failing line only", "h\n1,a,2,b\nNUL,a,2,b\n\n", 3, MapFailure::kDeviceId, 1},
        // Not devices: longer names, a padded new ID (NUL becomes 0NUL), full-width letters.
        {"NULL", "h\nNULL,a,1234,b\n", 0, MapFailure::kLoaded, 1},
        {"CONSOLE", "h\nCONSOLE,a,1234,b\n", 0, MapFailure::kLoaded, 1},
        {"COM10", "h\nCOM10,a,1234,b\n", 0, MapFailure::kLoaded, 1},
        {"new ID NUL", "h\n101,a,NUL,b\n", 0, MapFailure::kLoaded, 1},
        {"full-width CON", "h\nＣＯＮ,a,1234,b\n", 0, MapFailure::kLoaded, 1},
        {"NUL表", "h\nNUL表,a,1234,b\n", 0, MapFailure::kLoaded, 1},
    };
    for (const auto& c : cases) {
        CRecordList records;
        std::size_t line = 0;
        MapFailure reason = MapFailure::kLoaded;
        // The lead byte table tells the parser which bytes begin a two-byte character. Without it
        // the second byte of 表, 5C, would read as a backslash, and the old ID NUL表 would be
        // refused as a path instead of loaded. The return value must be true exactly where the
        // expected line is 0.
        EXPECT_EQ(ParseIconMap(c.bytes, records, Cp932LeadBytes(), &line, &reason), c.line == 0) << c.name;
        EXPECT_EQ(line, c.line) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        // Checked for refused input too: a failure does not empty the list, so a caller finds the
        // rows before the bad line in it.
        EXPECT_EQ(records.size(), c.records) << c.name;
    }
}

// A record notes text after its fourth field: where its bitmap is missing, the log says that a
// name holding a comma needs quotes.
TEST(IconMap, RecordsNoteTextAfterTheFourthField) {
    const struct {
        const char* row;
        bool noted;
    } cases[] = {
        {"1,a,2,b", false},
        {"1,a,2,b,", false},
        {"1,a,2,b, ,\"\", ", false},
        {"1,a,2,b,x", true},
        {"1,a,2,b,,,x", true},
        {"1,a,2,b,\" x \"", true},
        {"101,寸法,水平,1001,寸法", true},
        {"\"1\",\"a,b\",\"2\",\"c\"", false},
    };
    for (const auto& c : cases) {
        CRecordList records;
        ASSERT_TRUE(ParseIconMap(std::string("h\r\n") + c.row + "\r\n", records, Cp932LeadBytes())) << c.row;
        // An assertion that ends the test, because the next line reads the first record and an
        // empty list has none.
        ASSERT_EQ(records.size(), 1u) << c.row;
        EXPECT_EQ(records[0]->m_bTextAfterFourth, c.noted) << c.row;
    }
}

// Takes one result object through a refused line, a good load, a locked file and a missing file.
// Sharing it shows that each load overwrites what the load before it left there.
TEST_F(MapFile, LoadResultNamesTheLineAndTheReason) {
    CMapLoadResult result;
    test::WriteBytes(m_map, "h\r\n1,a,2,b\r\n3,c,4\r\n");
    EXPECT_FALSE(LoadIconMap(m_work, &result));
    EXPECT_EQ(result.m_reason, MapFailure::kFewFields);
    // Header, good row, short row: the count includes the header, so the number is the one an
    // editor shows for that line.
    EXPECT_EQ(result.m_nLine, 3u);

    test::WriteBytes(m_map, "h\r\n1,a,2,b\r\n");
    EXPECT_TRUE(LoadIconMap(m_work, &result));
    EXPECT_EQ(result.m_reason, MapFailure::kLoaded) << "a load that works forgets the last failure";
    EXPECT_EQ(result.m_nLine, 0u);

    {
        // The handle lives until the end of this block. It has to be closed before the file is
        // deleted below, as an open handle without delete sharing makes DeleteFileA fail.
        const CUniqueFile held = test::HoldOpen(m_map);
        ASSERT_TRUE(held);
        EXPECT_FALSE(LoadIconMap(m_work, &result));
        EXPECT_EQ(result.m_reason, MapFailure::kCannotOpen);
        // No line was read, so the line is 0 as after a good load. A caller must look at the
        // reason, not at the line, to tell the two apart.
        EXPECT_EQ(result.m_nLine, 0u);
    }
    DeleteFileA(m_map.c_str());
    // The locked file has already left kCannotOpen in the result. Without this reset the check for
    // the missing file could pass on that old value.
    result = {};
    EXPECT_FALSE(LoadIconMap(m_work, &result));
    EXPECT_EQ(result.m_reason, MapFailure::kCannotOpen) << "a missing map";
}

// A map that cannot be opened must not cost the records already loaded. This differs from a map
// that opens and has a refused line, where the old records are replaced by the rows before that
// line.
TEST_F(MapFile, UnreadableFileLeavesTheRecords) {
    test::WriteBytes(m_map, "h\n1,a,2,b\n");
    ASSERT_TRUE(LoadIconMap(m_work));
    // A copy of the rows as values, to compare with after each failed load.
    const std::vector<Row> loaded = Rows(m_work.m_records);

    // The file now holds other rows than the records do. If a load got through in spite of the
    // lock, 9,z would show up in the comparison; with unchanged contents it would go unnoticed.
    test::WriteBytes(m_map, "h\n9,z,9,z\n");
    {
        // Another program holds the map open with no sharing.
        const CUniqueFile held = test::HoldOpen(m_map);
        ASSERT_TRUE(held);
        EXPECT_FALSE(LoadIconMap(m_work));
        EXPECT_EQ(Rows(m_work.m_records), loaded);
    }
    DeleteFileA(m_map.c_str());
    EXPECT_FALSE(LoadIconMap(m_work)) << "a missing map";
    EXPECT_EQ(Rows(m_work.m_records), loaded);
    EXPECT_FALSE(PathExists(m_map)) << "the map is never created";
}

TEST_F(MapFile, NextLoadDeletesTheRowsOfAFailedOne) {
    test::WriteBytes(m_map, "h\n1,a,2,b\nshort\n");
    EXPECT_FALSE(LoadIconMap(m_work));
    EXPECT_EQ(m_work.m_records.size(), 1u);
    test::WriteBytes(m_map, "h\n3,c,4,d\n");
    EXPECT_TRUE(LoadIconMap(m_work));
    EXPECT_EQ(Rows(m_work.m_records), (std::vector<Row>{{"3", "c", "04", "d"}}));
    // A header alone is a good load of nothing, so it too has to remove the row of the load
    // before.
    test::WriteBytes(m_map, "h\n");
    EXPECT_TRUE(LoadIconMap(m_work));
    EXPECT_TRUE(m_work.m_records.empty());
}

// Checks that neither the number of rows nor the length of a line is cut off at some fixed size,
// and reports how long the load takes.
TEST_F(MapFile, LargeMapAndLongLines) {
    constexpr int kRows = 40000;
    const std::string longName(100000, 'n');
    std::string bytes = "old,name,new,name\r\n";
    for (int i = 0; i < kRows; ++i) {
        const std::string id = std::to_string(i);
        // New IDs run from 10000 to 49999, five bytes each, so padding leaves them alone and they
        // can be compared as written. Row 7 alone carries the name of 100000 bytes, with ordinary
        // rows before and after it.
        bytes += id + ",円" + id + "," + std::to_string(10000 + i) + "," + (i == 7 ? longName : "線") + "\r\n";
    }
    test::WriteBytes(m_map, bytes);

    // <chrono> does not build with the CP932 execution charset; the performance counter does.
    LARGE_INTEGER frequency{}, start{}, end{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    ASSERT_TRUE(LoadIconMap(m_work));
    QueryPerformanceCounter(&end);
    // Multiplied before dividing, since whole-number division of the ticks alone would drop every
    // part of a second. With 10,000,000 ticks a second, 500,000 ticks give 50,000 microseconds;
    // dividing first would give 0.
    const long long micros = (end.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart;
    std::printf("loading %d rows (%zu bytes) took %.1f ms\n", kRows, bytes.size(), micros / 1000.0);
    // The time goes into the test report and is compared with no limit, so a slow machine does not
    // fail the test.
    RecordProperty("load_40000_rows_us", std::to_string(micros));

    // Ends the test on a wrong count, because the lines below index the records and take the last
    // one.
    ASSERT_EQ(m_work.m_records.size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(m_work.m_records[7]->m_strNewName, longName);
    // The last row shows that reading went on to the end of the file, past the long line.
    const CIconMapRecord& last = *m_work.m_records.back();
    EXPECT_EQ(last.m_strOldId, "39999");
    EXPECT_EQ(last.m_strOldName, "円39999");
    EXPECT_EQ(last.m_strNewId, "49999");
    EXPECT_EQ(m_work.m_records[5]->m_strNewId, "10005");
}

} // namespace
} // namespace tessival
