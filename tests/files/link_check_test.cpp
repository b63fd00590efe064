// The link check: which reparse points are links, which part of a path below the program folder
// it refuses, from the attributes and tags it reads; a real junction and symbolic link where the
// system makes them, and what Wine shows of a Unix symbolic link in the prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <winioctl.h>

#include <map>
#include <string>
#include <vector>

#include "win/code_page.h"
#include "win/handles.h"
#include "win/link_check.h"
#include "win/text_file.h"
#include "support/test_folder.h"
#include "support/wine_paths.h"

namespace tessival {
namespace {

constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
// Tags as Windows sets them: the links (name surrogates), OneDrive's cloud placeholders (one tag
// and its sixteen subtypes), deduplication and WOF compression (WofCompressedData on Windows 10).
constexpr DWORD kTagJunction = IO_REPARSE_TAG_MOUNT_POINT; // 0xA0000003
constexpr DWORD kTagSymlink = IO_REPARSE_TAG_SYMLINK;      // 0xA000000C
constexpr DWORD kTagCloud = 0x9000001A;
constexpr DWORD kTagCloudSubtype = 0x9000F01A;
constexpr DWORD kTagDedup = 0x80000013;
constexpr DWORD kTagWof = 0x80000017;

const CPathAttributes kFolder{kDir, 0};
const CPathAttributes kJunction{kDir | kReparse, kTagJunction};
const CPathAttributes kSymlinkFile{kFile | kReparse, kTagSymlink};

TEST(LinkCheck, OnlyNameSurrogatesAreLinks) {
    struct Case {
        const char* name;
        DWORD attributes;
        DWORD tag;
        bool link;
    } cases[] = {
        {"a junction", kDir | kReparse, kTagJunction, true},
        {"a symbolic link to a folder", kDir | kReparse, kTagSymlink, true},
        {"a symbolic link to a file", kFile | kReparse, kTagSymlink, true},
        {"a reparse point whose tag could not be read", kDir | kReparse, 0, true},
        {"a cloud placeholder folder (OneDrive)", kDir | kReparse, kTagCloud, false},
        {"a cloud placeholder file, a subtype",
         kFile | kReparse | FILE_ATTRIBUTE_OFFLINE | 0x00400000 /* RECALL_ON_DATA_ACCESS */, kTagCloudSubtype, false},
        {"a deduplicated file", kFile | kReparse, kTagDedup, false},
        {"a WOF-compressed file", kFile | kReparse | FILE_ATTRIBUTE_SPARSE_FILE, kTagWof, false},
        {"no reparse point, whatever the tag field holds", kDir, kTagJunction, false},
        {"a plain file with every protecting attribute",
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0, false},
        {"a missing path", INVALID_FILE_ATTRIBUTES, kTagJunction, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLinkAttribute(c.attributes, c.tag), c.link) << c.name;
}

TEST(LinkCheck, FindsTheFirstLinkBelowTheFolderOnly) {
    // 表 (95 5C) and ソ (83 5C) end in the byte of a backslash: no separator is found inside them.
    const std::string folder = "C:\\ツール\\機能表\\";
    const std::string kelo2 = folder + "KELO2";
    const std::string backup = folder + "KELO2\\v5.0_ICON16";
    struct Case {
        const char* name;
        std::map<std::string, CPathAttributes> attributes; // every other path is missing
        std::string path;
        std::string expected;
    } cases[] = {
        {"nothing is a link", {{kelo2, kFolder}}, backup, ""},
        {"the folder itself is not looked at",
         {{"C:\\ツール\\機能表", kJunction}, {"C:\\ツール", kJunction}},
         backup,
         ""},
        {"KELO2 is a junction", {{kelo2, kJunction}}, backup, kelo2},
        {"KELO2 is a symbolic link", {{kelo2, {kDir | kReparse, kTagSymlink}}}, backup, kelo2},
        {"KELO2 is a reparse point of unknown tag", {{kelo2, {kDir | kReparse, 0}}}, backup, kelo2},
        {"the backup folder is one", {{kelo2, kFolder}, {backup, kJunction}}, backup, backup},
        {"a trailing separator is ignored", {{backup, kJunction}}, backup + "\\", backup},
        {"the log is a symbolic link",
         {{folder + "Tessival.log", kSymlinkFile}},
         folder + "Tessival.log",
         folder + "Tessival.log"},
        {"a folder ending in ソ", {{folder + "ソ", kJunction}}, folder + "ソ\\x", folder + "ソ"},
        // The program folder on a OneDrive desktop: KELO2, the backup and the log are placeholders.
        {"KELO2 and the backup in the cloud",
         {{kelo2, {kDir | kReparse, kTagCloud}}, {backup, {kDir | kReparse, kTagCloudSubtype}}},
         backup,
         ""},
        {"the log a cloud placeholder",
         {{folder + "Tessival.log", {kFile | kReparse, kTagCloud}}},
         folder + "Tessival.log",
         ""},
        {"the table deduplicated",
         {{folder + "IconTable.html", {kFile | kReparse, kTagDedup}}},
         folder + "IconTable.html",
         ""},
        {"the log WOF-compressed",
         {{folder + "Tessival.log", {kFile | kReparse, kTagWof}}},
         folder + "Tessival.log",
         ""},
        {"a junction below a cloud folder",
         {{kelo2, {kDir | kReparse, kTagCloud}}, {backup, kJunction}},
         backup,
         backup},
        {"a path outside the folder is refused whole", {}, "C:\\Temp\\IconTable.html", "C:\\Temp\\IconTable.html"},
        {"the folder alone is not below it", {}, folder, folder},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        const std::string found = FindLinkBelow(folder, c.path, [&](const std::string& p) {
            asked.push_back(p);
            const auto it = c.attributes.find(p);
            return it == c.attributes.end() ? CPathAttributes{} : it->second;
        });
        EXPECT_EQ(found, c.expected) << c.name;
        for (const std::string& p : asked)
            EXPECT_GT(p.size(), folder.size() - 1) << c.name << ": asked about " << p << ", not below the folder";
    }
}

// A real junction and a real symbolic link, made with the calls Windows offers. Wine 8 makes
// neither (FSCTL_SET_REPARSE_POINT fails with error 50; CreateSymbolicLink reports success and
// creates nothing): there the cases are skipped, and the Unix link below stands in for them.
std::string MakeJunction(const std::string& at, const std::string& target) {
    if (!CreateDirectoryA(at.c_str(), nullptr)) return "CreateDirectory failed with " + std::to_string(GetLastError());
    const CUniqueFile dir(CreateFileA(at.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!dir) return "cannot open the folder: error " + std::to_string(GetLastError());
    const std::wstring substitute = L"\\??\\" + ToWide(CP_ACP, target);
    // REPARSE_DATA_BUFFER's mount point form: the substitute name, then an empty print name.
    struct {
        DWORD tag;
        WORD dataLength, reserved;
        WORD substituteOffset, substituteLength, printOffset, printLength;
        WCHAR names[MAX_PATH * 2];
    } data{};
    const WORD bytes = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    data.tag = IO_REPARSE_TAG_MOUNT_POINT;
    data.substituteLength = bytes;
    data.printOffset = bytes + sizeof(WCHAR);
    std::copy(substitute.begin(), substitute.end(), data.names);
    data.dataLength = static_cast<WORD>(4 * sizeof(WORD) + bytes + 2 * sizeof(WCHAR));
    DWORD returned = 0;
    if (!DeviceIoControl(dir.get(), FSCTL_SET_REPARSE_POINT, &data, 8 + data.dataLength, nullptr, 0, &returned,
                         nullptr))
        return "FSCTL_SET_REPARSE_POINT failed with " + std::to_string(GetLastError());
    return {};
}

TEST(LinkCheck, ARealJunctionIsRefused) {
    test::CTestFolder program{"junction"};
    test::CTestFolder outside{"outside"};
    const std::string junction = program / "KELO2";
    if (const std::string problem = MakeJunction(junction, outside.Path()); !problem.empty())
        GTEST_SKIP() << "this system makes no junction (" << problem << ")";
    const CPathAttributes read = ReadPathAttributes(junction);
    const std::string found = FindLinkBelow(program.Dir(), program / "KELO2\\v5.0_ICON16", ReadPathAttributes);
    RemoveDirectoryA(junction.c_str()); // the junction, not the folder it points to
    EXPECT_EQ(read.m_nReparseTag, kTagJunction) << std::hex << read.m_nReparseTag;
    EXPECT_EQ(found, junction);
}

TEST(LinkCheck, ARealSymbolicLinkIsRefused) {
    test::CTestFolder program{"symlink"};
    test::CTestFolder outside{"outside"};
    test::WriteBytes(outside / "f.txt", "x");
    const std::string link = program / "Tessival.log";
    // Unprivileged where Developer Mode allows it (Windows 10 1703 and later), else elevated.
    constexpr DWORD kAllowUnprivileged = 0x2;
    const BOOL made = CreateSymbolicLinkA(link.c_str(), (outside / "f.txt").c_str(), kAllowUnprivileged) ||
                      CreateSymbolicLinkA(link.c_str(), (outside / "f.txt").c_str(), 0);
    if (!made || GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system makes no symbolic link (CreateSymbolicLink: " << made << ", error "
                     << GetLastError() << ")";
    const CPathAttributes read = ReadPathAttributes(link);
    EXPECT_EQ(read.m_nReparseTag, kTagSymlink) << std::hex << read.m_nReparseTag;
    EXPECT_EQ(FindLinkBelow(program.Dir(), link, ReadPathAttributes), link);
    // Opened as the link, never followed: the file it points to keeps its byte.
    CTextFileWriter writer;
    EXPECT_FALSE(writer.Create(link)) << "the log was opened through a symbolic link";
    DeleteFileA(link.c_str());
    EXPECT_EQ(test::ReadBytes(outside / "f.txt"), "x");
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
    const CPathAttributes folderLink = ReadPathAttributes(program / "KELO2");
    const CPathAttributes fileLink = ReadPathAttributes(program / "Tessival.log");
    EXPECT_FALSE(IsLinkFreeBelow(program.Dir(), program / "KELO2\\v5.0_ICON16"));
    EXPECT_EQ(FindLinkBelow(program.Dir(), program / "KELO2\\v5.0_ICON16.partial", ReadPathAttributes),
              program / "KELO2");
    // The links go before the folders do, or removing the program folder would empty outside.
    ASSERT_TRUE(test::RunUnixShell("rm " + test::ShellQuote(unixProgram + "/KELO2") + " " +
                                   test::ShellQuote(unixProgram + "/Tessival.log")));
    // A reparse point whose tag Wine does not give (0): refused as a link.
    EXPECT_EQ(folderLink.m_nAttributes, kDir | kReparse) << std::hex << folderLink.m_nAttributes;
    EXPECT_EQ(folderLink.m_nReparseTag, 0u) << "Wine now gives the tag: " << std::hex << folderLink.m_nReparseTag;
    // What Wine cannot show: a link to a file reads as the file it points to.
    EXPECT_FALSE(IsLinkAttribute(fileLink)) << "Wine now shows file links: test the log and table through them";
}

} // namespace
} // namespace tessival
