// The folder copy on real folders: what is copied, what ticks, the exact run lines.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "win/handles.h"
#include "win/path.h"
#include "files/work_context.h"
#include "support/counting_progress.h"
#include "support/hold_open.h"
#include "support/layout.h"
#include "support/test_folder.h"
#include "win/file_find.h"
#include "win/file_system.h"
#include "files/folder_copy.h"

namespace tessival {
namespace {

using test::CCountingProgress;
using test::CTestFolder;
using test::HoldOpen;
using test::MakeBmp;
using test::ReadBytes;
using test::WriteBytes;

// Names as the folder enumeration returns them, which is the order the copy meets them.
std::vector<std::string> EnumerationOrder(const std::string& folder) {
    std::vector<std::string> names;
    CFileEnumerator files(folder);
    for (std::string name; files.Next(name);) names.push_back(name);
    return names;
}

// CopyFolder has two modes, told apart by the target. With an empty target it returns the number
// of files to copy; with a folder it copies and returns 0, or -1 if a copy failed. Members are
// built in declaration order, so m_root and m_progress must stay above m_work, which is
// constructed from them.
class FolderCopy : public ::testing::Test {
protected:
    CTestFolder m_root{"copy"};
    CCountingProgress m_progress;
    CWorkContext m_work{m_root.Dir(), m_progress};
    std::string m_source = m_root / "src";
    std::string m_target = m_root / "dst";

    void SetUp() override {
        test::MakeDirs(m_source);
        test::MakeDirs(m_target);
    }
};

TEST_F(FolderCopy, CountsAndCopiesPlainFilesOnly) {
    WriteBytes(m_source + "\\1.bmp", MakeBmp(1));
    WriteBytes(m_source + "\\2.bmp", MakeBmp(2));
    WriteBytes(m_source + "\\3.bmp", MakeBmp(3));
    test::MakeDirs(m_source + "\\sub");
    WriteBytes(m_source + "\\sub\\4.bmp", MakeBmp(4));

    // The three bitmaps count; sub and the file inside it do not.
    EXPECT_EQ(CopyFolder(m_work, m_source, ""), 3);
    EXPECT_EQ(m_progress.m_nTicks, 0u) << "count mode never ticks";
    EXPECT_TRUE(m_work.m_runLines.empty());

    EXPECT_EQ(CopyFolder(m_work, m_source, m_target), 0);
    EXPECT_EQ(m_progress.m_nTicks, 3u);
    EXPECT_TRUE(m_work.m_runLines.empty());
    EXPECT_EQ(test::ListFiles(m_target), (std::vector<std::string>{"1.bmp", "2.bmp", "3.bmp"}));
    for (unsigned i = 1; i <= 3; ++i)
        EXPECT_EQ(ReadBytes(m_target + "\\" + std::to_string(i) + ".bmp"), MakeBmp(i)) << i;
    EXPECT_FALSE(PathExists(m_target + "\\sub")) << "subfolders are not entered or created";
}

TEST_F(FolderCopy, AttributesNeitherHideSourcesNorProtectTargets) {
    const struct {
        const char* name;
        DWORD sourceAttributes;
        DWORD targetAttributes; // 0: no target yet
    } cases[] = {
        {"hidden.bmp", FILE_ATTRIBUTE_HIDDEN, 0},
        {"system.bmp", FILE_ATTRIBUTE_SYSTEM, 0},
        {"readonly.bmp", FILE_ATTRIBUTE_READONLY, 0},
        {"over-readonly.bmp", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_READONLY},
        {"over-hidden.bmp", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_HIDDEN},
        {"both-readonly.bmp", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
    };
    // Each file gets its own seed, 10 to 15 in table order, so a bitmap that lands under the wrong
    // name is noticed. The check at the end restarts at 10 and must walk the cases in the same
    // order.
    unsigned seed = 10;
    for (const auto& c : cases) {
        const std::string from = m_source + "\\" + c.name;
        WriteBytes(from, MakeBmp(seed++));
        // Attributes come after the bytes, since a read-only file could not be opened for writing.
        SetFileAttributesA(from.c_str(), c.sourceAttributes);
        if (c.targetAttributes) {
            const std::string to = m_target + "\\" + c.name;
            WriteBytes(to, "old");
            SetFileAttributesA(to.c_str(), c.targetAttributes);
        }
    }
    // All 6 count, the hidden and system sources too, so the total matches the files the copy then
    // handles.
    EXPECT_EQ(CopyFolder(m_work, m_source, ""), 6);
    EXPECT_EQ(CopyFolder(m_work, m_source, m_target), 0);
    EXPECT_TRUE(m_work.m_runLines.empty());
    seed = 10;
    for (const auto& c : cases) EXPECT_EQ(ReadBytes(m_target + "\\" + c.name), MakeBmp(seed++)) << c.name;
}

// The attributes are reset only once a copy has been refused; a target that stays locked after
// that is still one failed copy, one tick and one line.
TEST_F(FolderCopy, ProtectedTargetThatStaysLockedFailsOnce) {
    for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_READONLY}, DWORD{FILE_ATTRIBUTE_SYSTEM}}) {
        SCOPED_TRACE(attributes);
        // Both passes use the same file names, context and progress, so lines and ticks start over
        // here; otherwise the second pass would find 2 ticks instead of 1.
        m_work.m_runLines.clear();
        m_progress.m_nTicks = 0;
        const std::string from = m_source + "\\locked.bmp", to = m_target + "\\locked.bmp";
        WriteBytes(from, MakeBmp(1));
        WriteBytes(to, "installed");
        SetFileAttributesA(to.c_str(), attributes);
        {
            // The inner scope closes the handle before the target is read back and copied over
            // again. The order matters, because a file held this way refuses other opens.
            const CUniqueFile held = HoldOpen(to);
            EXPECT_EQ(CopyFolder(m_work, m_source, m_target), -1);
        }
        EXPECT_EQ(m_progress.m_nTicks, 1u);
        EXPECT_EQ(m_work.m_runLines, std::vector<std::string>{from + " -> " + to});
        EXPECT_EQ(ReadBytes(to), "installed");
        // Unlocked, the same target is replaced.
        EXPECT_EQ(CopyFolder(m_work, m_source, m_target), 0);
        EXPECT_EQ(ReadBytes(to), MakeBmp(1));
    }
}

TEST_F(FolderCopy, FailedCopiesTickAndAreReportedInOrder) {
    for (unsigned i = 0; i < 10; ++i) WriteBytes(m_source + "\\f" + std::to_string(i) + ".bmp", MakeBmp(i));
    // The two failures come from opposite ends: f3 cannot be read at the source, f7 cannot be
    // replaced at the target. Both handles stay open until the test ends.
    const CUniqueFile held3 = HoldOpen(m_source + "\\f3.bmp");
    WriteBytes(m_target + "\\f7.bmp", "installed");
    const CUniqueFile held7 = HoldOpen(m_target + "\\f7.bmp");

    EXPECT_EQ(CopyFolder(m_work, m_source, m_target), -1);
    EXPECT_EQ(m_progress.m_nTicks, 10u) << "a failed copy ticks like a successful one";
    std::vector<std::string> expected;
    // The expected lines follow the enumeration rather than the numbers, as the file system need
    // not return f3 before f7.
    for (const std::string& name : EnumerationOrder(m_source))
        if (name == "f3.bmp" || name == "f7.bmp")
            expected.push_back(m_source + "\\" + name + " -> " + m_target + "\\" + name);
    EXPECT_EQ(m_work.m_runLines, expected);
    // Ten sources less f3, which never arrives; f7 is counted because its installed file is still
    // there.
    EXPECT_EQ(test::ListFiles(m_target).size(), 9u);
    EXPECT_EQ(ReadBytes(m_target + "\\f9.bmp"), MakeBmp(9)) << "the loop goes on after a failure";
}

TEST_F(FolderCopy, MissingOrEmptySourceIsNoError) {
    const std::string empty = m_root / "empty";
    test::MakeDirs(empty);
    // An absent folder and an empty one give the same 0 in both modes, so a caller cannot tell
    // them apart by the result.
    for (const std::string& source : {m_root / "absent", empty}) {
        EXPECT_EQ(CopyFolder(m_work, source, ""), 0) << source;
        EXPECT_EQ(CopyFolder(m_work, source, m_target), 0) << source;
    }
    EXPECT_EQ(m_progress.m_nTicks, 0u);
    EXPECT_TRUE(m_work.m_runLines.empty());
}

// A missing target folder makes every copy fail, and the run line shows the joined paths.
TEST_F(FolderCopy, TrailingSeparatorsAreNotDoubled) {
    // In CP932 the last byte of this name has the value of a backslash. A join that looked at that
    // byte alone would take the separator as present and produce 機能a.bmp, so the check has to go
    // by whole characters.
    const std::string japanese = m_root / "機能"; // ends in the trail byte 5C
    test::MakeDirs(japanese);
    WriteBytes(japanese + "\\a.bmp", MakeBmp(1));
    WriteBytes(m_source + "\\a.bmp", MakeBmp(1));
    // Never created, so each copy into it fails and leaves a line to compare. Its name ends in the
    // byte 5C as well, which puts the target side of the join to the same test.
    const std::string nowhere = m_root / "表";
    const struct {
        std::string source;
        std::string target;
        std::string line;
    } cases[] = {
        {m_source, nowhere, m_source + "\\a.bmp -> " + nowhere + "\\a.bmp"},
        {m_source + "\\", nowhere, m_source + "\\a.bmp -> " + nowhere + "\\a.bmp"},
        {m_source, nowhere + "\\", m_source + "\\a.bmp -> " + nowhere + "\\a.bmp"},
        {japanese, nowhere, japanese + "\\a.bmp -> " + nowhere + "\\a.bmp"},
        {japanese + "\\", nowhere + "\\", japanese + "\\a.bmp -> " + nowhere + "\\a.bmp"},
    };
    for (const auto& c : cases) {
        // The whole list is compared with a single line, so lines from the case before must go.
        m_work.m_runLines.clear();
        // A count of 1 shows that the source folder is found with and without its trailing
        // separator, so the -1 that follows is due to the target.
        EXPECT_EQ(CopyFolder(m_work, c.source, ""), 1) << c.source;
        EXPECT_EQ(CopyFolder(m_work, c.source, c.target), -1) << c.source;
        EXPECT_EQ(m_work.m_runLines, std::vector<std::string>{c.line}) << c.source << " / " << c.target;
    }
}

} // namespace
} // namespace tessival
