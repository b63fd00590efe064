// The link check: which part of a path below the program folder it refuses, from the attribute
// it reads, and what Wine shows of a Unix symbolic link in the prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "win/link_check.h"
#include "support/test_folder.h"
#include "support/wine_paths.h"

namespace tessival {
namespace {

constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD kLinkDir = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
constexpr DWORD kLinkFile = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;

TEST(LinkCheck, TheReparseAttributeIsWhatCounts) {
    EXPECT_TRUE(IsReparseAttribute(kLinkDir));
    EXPECT_TRUE(IsReparseAttribute(kLinkFile));
    EXPECT_FALSE(IsReparseAttribute(kDir));
    EXPECT_FALSE(IsReparseAttribute(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_FALSE(IsReparseAttribute(INVALID_FILE_ATTRIBUTES)) << "a missing path is no link";
}

TEST(LinkCheck, FindsTheFirstLinkBelowTheFolderOnly) {
    // 表 (95 5C) and ソ (83 5C) end in the byte of a backslash: no separator is found inside them.
    const std::string folder = "C:\\ツール\\機能表\\";
    struct Case {
        const char* name;
        std::map<std::string, DWORD> attributes; // every other path is missing
        std::string path;
        std::string expected;
    } cases[] = {
        {"nothing is a link", {{"C:\\ツール\\機能表\\KELO2", kDir}}, folder + "KELO2\\v5.0_ICON16", ""},
        {"the folder itself is not looked at",
         {{"C:\\ツール\\機能表", kLinkDir}, {"C:\\ツール", kLinkDir}},
         folder + "KELO2\\v5.0_ICON16",
         ""},
        {"KELO2 is a junction",
         {{"C:\\ツール\\機能表\\KELO2", kLinkDir}},
         folder + "KELO2\\v5.0_ICON16",
         folder + "KELO2"},
        {"the backup folder is one",
         {{"C:\\ツール\\機能表\\KELO2", kDir}, {folder + "KELO2\\v5.0_ICON16", kLinkDir}},
         folder + "KELO2\\v5.0_ICON16",
         folder + "KELO2\\v5.0_ICON16"},
        {"a trailing separator is ignored",
         {{folder + "KELO2\\v5.0_ICON16", kLinkDir}},
         folder + "KELO2\\v5.0_ICON16\\",
         folder + "KELO2\\v5.0_ICON16"},
        {"the log is a symbolic link",
         {{folder + "Tessival.log", kLinkFile}},
         folder + "Tessival.log",
         folder + "Tessival.log"},
        {"a folder ending in ソ", {{folder + "ソ", kLinkDir}}, folder + "ソ\\x", folder + "ソ"},
        {"a path outside the folder is refused whole", {}, "C:\\Temp\\IconTable.html", "C:\\Temp\\IconTable.html"},
        {"the folder alone is not below it", {}, folder, folder},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        const std::string found = FindLinkBelow(folder, c.path, [&](const std::string& p) {
            asked.push_back(p);
            const auto it = c.attributes.find(p);
            return it == c.attributes.end() ? INVALID_FILE_ATTRIBUTES : it->second;
        });
        EXPECT_EQ(found, c.expected) << c.name;
        for (const std::string& p : asked)
            EXPECT_GT(p.size(), folder.size() - 1) << c.name << ": asked about " << p << ", not below the folder";
    }
}

// Wine 8 makes no junction (FSCTL_SET_REPARSE_POINT fails with error 50), but shows a Unix
// symbolic link to a folder as a reparse point; one to a file it shows as a plain file.
TEST(LinkCheck, AUnixLinkToAFolderInThePrefixIsRefused) {
    test::CTestFolder program{"link"};
    test::CTestFolder outside{"outside"};
    const std::string unixProgram = test::UnixPathOf(program.Path());
    if (unixProgram.empty()) GTEST_SKIP() << "makes its link from the Unix side of Wine";
    test::WriteBytes(outside / "f.txt", "x");
    const std::string unixOutside = test::UnixPathOf(outside.Path());
    ASSERT_TRUE(test::RunUnixShell(
        "ln -s " + test::ShellQuote(unixOutside) + " " + test::ShellQuote(unixProgram + "/KELO2") + " && ln -s " +
        test::ShellQuote(unixOutside + "/f.txt") + " " + test::ShellQuote(unixProgram + "/Tessival.log")));
    const DWORD folderLink = GetFileAttributesA((program / "KELO2").c_str());
    const DWORD fileLink = GetFileAttributesA((program / "Tessival.log").c_str());
    EXPECT_FALSE(IsLinkFreeBelow(program.Dir(), program / "KELO2\\v5.0_ICON16"));
    EXPECT_EQ(FindLinkBelow(program.Dir(), program / "KELO2\\v5.0_ICON16.partial",
                            [](const std::string& p) { return GetFileAttributesA(p.c_str()); }),
              program / "KELO2");
    // The links go before the folders do, or removing the program folder would empty outside.
    ASSERT_TRUE(test::RunUnixShell("rm " + test::ShellQuote(unixProgram + "/KELO2") + " " +
                                   test::ShellQuote(unixProgram + "/Tessival.log")));
    EXPECT_EQ(folderLink, kLinkDir) << std::hex << folderLink;
    // What Wine cannot show: a link to a file reads as the file it points to.
    EXPECT_FALSE(IsReparseAttribute(fileLink)) << "Wine now shows file links: test the log and table through them";
}

} // namespace
} // namespace tessival
