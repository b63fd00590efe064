// Path helpers: separators as whole Shift-JIS characters, the existence probe, the program folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "win/path.h"
#include "support/test_folder.h"
#include "win/code_page.h"
#include "win/file_system.h"

namespace tessival {
namespace {

using test::CTestFolder;

// Each pair sets the bytes in hex against the literal itself, so a build that encodes literals as
// anything but code page 932 fails here first.
TEST(AnsiText, LiteralsAreShiftJisBytes) {
    // The cases below rely on these trail bytes being a backslash byte.
    EXPECT_EQ(std::string("\x8B\x40\x94\x5C"), "機能");
    EXPECT_EQ(std::string("\x83\x5C"), "ソ");
    EXPECT_EQ(std::string("\x95\x5C"), "表");
    // Trail byte 55 is no backslash; this character belongs to the extensions of code page 932,
    // which plain JIS X 0208 text lacks.
    EXPECT_EQ(std::string("\x87\x55"), "Ⅱ");
}

TEST(AnsiText, Cp932TableMatchesTheSystemForEveryByte) {
    // The system table follows the ANSI code page, so under another one the loop would report
    // differences that are not the native table's fault.
    ASSERT_EQ(GetACP(), 932u);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(Cp932LeadBytes().IsLead(b), SystemLeadBytes().IsLead(b)) << "byte " << b;
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Sorted tables of names search by CompareFileNames: it must order names exactly as their folded
// copies compare, trail bytes that look like ASCII letters included.
TEST(AnsiText, FoldedCompareOrdersAsTheFoldedNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"200000.bmp", "200000.BMP"}, // one name
        {"a.bmp", "B.bmp"},           // case does not order
        {"ab", "abc"},                // a prefix first
        {"Z", "a"},                   // 'A' sorts before 'Z' once folded
        {"\x83\x61", "\x83\x41"},     // trail bytes 'a' and 'A' are not letters: they differ
        {"\x83\x61x", "\x83\x61X"},   // the letter after a double-byte character folds
        {"x\x83", "X\x83"},           // a lead byte at the end is a character of its own
        {"\x83", "\x61"},             // bytes compare unsigned
        {"_", "a"},                   // '_' (0x5F) sorts after 'A' (0x41) once folded
    };
    for (const auto& [a, b] : cases)
        EXPECT_EQ(Sign(CompareFileNames(a, b)), Sign(FoldFileName(a).compare(FoldFileName(b)))) << a << " : " << b;

    // Every pair of short names over a few troublesome bytes.
    const std::string alphabet = std::string("aAzZ_1") + '\x83' + '\x81' + '\x40';
    std::vector<std::string> names{""};
    for (int length = 1; length <= 3; ++length) {
        const std::size_t from = names.size();
        for (std::size_t i = 0; i < from; ++i)
            if (names[i].size() == static_cast<std::size_t>(length - 1))
                for (const char c : alphabet) names.push_back(names[i] + c);
    }
    int wrong = 0;
    for (const std::string& a : names)
        for (const std::string& b : names)
            wrong += Sign(CompareFileNames(a, b)) != Sign(FoldFileName(a).compare(FoldFileName(b)));
    EXPECT_EQ(wrong, 0) << "of " << names.size() * names.size() << " pairs";
}

struct SeparatorCase {
    const char* path;
    const char* added;
    const char* stripped;
};

TEST(PathUtils, SeparatorsAreWholeCharacters) {
    // A drive root keeps its backslash in both directions, and stripping takes at most one, so two
    // trailing backslashes leave one. 機能 ends in 94 5C: adding must still append a backslash, and
    // stripping must not cut the character in half.
    const SeparatorCase cases[] = {
        {"C:\\", "C:\\", "C:\\"},
        {"C:\\Tools", "C:\\Tools\\", "C:\\Tools"},
        {"C:\\Tools\\", "C:\\Tools\\", "C:\\Tools"},
        {"", "\\", ""},
        {"\\", "\\", ""},
        {"C:\\Tools\\\\", "C:\\Tools\\\\", "C:\\Tools\\"},
        {"D:\\App", "D:\\App\\", "D:\\App"},
        // Double-byte characters whose trail byte is 0x5C are not separators.
        {"C:\\機能", "C:\\機能\\", "C:\\機能"},
        {"ソ", "ソ\\", "ソ"},
        {"C:\\表", "C:\\表\\", "C:\\表"},
        {"C:\\機能\\", "C:\\機能\\", "C:\\機能"},
        {"表\\", "表\\", "表"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddTrailingSeparator(c.path), c.added) << "add: " << c.path;
        EXPECT_EQ(StripTrailingSeparator(c.path), c.stripped) << "strip: " << c.path;
    }
}

TEST(PathUtils, PathExists) {
    CTestFolder root;
    test::WriteBytes(root / "a.bmp", "x");
    test::MakeDirs(root / "機能");
    // A folder is found with or without its trailing backslash. A lone backslash counts as
    // missing, just like the empty path.
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {root / "a.bmp", true},
        {root.Path(), true},
        {root.Dir(), true},
        {root / "機能", true},
        {root / "機能\\", true},
        {root / "missing.bmp", false},
        {root / "missing\\", false},
        {"\\", false},
        {"", false},
        {"C:\\", true},
    };
    for (const auto& c : cases) EXPECT_EQ(PathExists(c.path), c.exists) << c.path;
}

TEST(PathUtils, ProgramFolderHoldsTheRunningProgram) {
    const std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    char name[4096] = {};
    GetModuleFileNameA(nullptr, name, sizeof name);
    // The folder already ends in a backslash, so the name is appended directly. The comparison is
    // exact, so the test program must be built as test_path.exe.
    EXPECT_EQ(folder + "test_path.exe", std::string(name));
    EXPECT_TRUE(PathExists(folder + "test_path.exe"));
}

} // namespace
} // namespace tessival
