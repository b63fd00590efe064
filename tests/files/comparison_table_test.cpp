// The comparison table: byte-exact pages, HTML escaping, open and write failures, and opening
// the page through the real shell.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

#include "win/desktop_shell.h"
#include "win/handles.h"
#include "files/comparison_table.h"
#include "win/text_file.h"
#include "support/shell_association.h"
#include "support/hold_open.h"
#include "support/test_folder.h"
#include "support/wine_paths.h"

namespace tessival {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// The fixed parts, with the CP932 bytes of アイコン (83 41 83 43 83 52 83 93) and Ⅱ (87 55).
const std::string kOpen = "<HTML><CENTER><TABLE border=\"3\">\r\n";
const std::string kHeader =
    "<TR><TD align=\"center\" colspan=\"3\" bgcolor=\"#dfdfdf\">KELO\x83\x41\x83\x43\x83\x52\x83\x93</TD>"
    "<TD align=\"center\" colspan=\"3\" bgcolor=\"#dfdfdf\">KELO\x87\x55\x83\x41\x83\x43\x83\x52\x83\x93</TD></TR>";
const std::string kClose = "</TABLE></CENTER></HTML>\r\n";

class IconTable : public ::testing::Test {
protected:
    test::CTestFolder m_root{"table"};
    CRecordList m_records;
    CIconSet m_installed;
    CIconSet m_backup;
    CIconTableWriter m_writer{m_root.Dir()};
    std::string m_table = m_root / "IconTable.html";

    void SetUp() override {
        m_installed.m_strIcon16Folder = "C:\\Prog\\Drawing\\ICON16";
        m_installed.m_strIcon24Folder = "C:\\Prog\\Drawing\\ICON24-unused";
        m_backup.m_strIcon16Folder = "D:\\機能\\KELO2\\v5.0_ICON16";
        m_backup.m_strIcon24Folder = "D:\\機能\\KELO2\\v5.0_ICON24-unused";
        m_writer.m_pRecords = &m_records;
        m_writer.m_pInstalledSet = &m_installed;
        m_writer.m_pBackupSet = &m_backup;
    }
    void Add(const std::string& oldId, const std::string& oldName, const std::string& newId, const std::string& newName,
             bool missing = false) {
        auto record = std::make_unique<CIconMapRecord>();
        record->m_strOldId = oldId;
        record->m_strOldName = oldName;
        record->m_strNewId = PadNewId(newId);
        record->m_strNewName = newName;
        record->m_bMissing = missing;
        m_records.push_back(std::move(record));
    }
};

TEST_F(IconTable, WithoutRowsTheHeaderLineCarriesTheClose) {
    ASSERT_TRUE(m_writer.WriteTable());
    EXPECT_EQ(m_writer.m_strPath, m_table);
    EXPECT_EQ(ReadBytes(m_table), kOpen + kHeader + kClose);

    Add("1", "a", "2", "b", true);
    Add("3", "c", "4", "d", true);
    ASSERT_TRUE(m_writer.WriteTable());
    EXPECT_EQ(ReadBytes(m_table), kOpen + kHeader + kClose) << "every record missing";
}

TEST_F(IconTable, RowsAreByteExact) {
    WriteBytes(m_table, std::string(5000, 'x')); // an older, longer table is truncated
    Add("101", "円", "1234", "円弧");            // padded: 01234 in cells 1, 4 and 5
    Add("102", "線", "23456", "直線", true);
    Add("103", "点", "34567", "点線");
    ASSERT_TRUE(m_writer.WriteTable());
    EXPECT_EQ(ReadBytes(m_table),
              kOpen + kHeader +
                  "<TR><TD><IMG src=\"C:\\Prog\\Drawing\\ICON16\\01234.bmp\"></TD><TD>101</TD><TD>\x89\x7E</TD>"
                  "<TD><IMG src=\"D:\\\x8B\x40\x94\x5C\\KELO2\\v5.0_ICON16\\01234.bmp\"></TD><TD>01234</TD>"
                  "<TD>\x89\x7E\x8C\xCA</TD></TR>\r\n"
                  "<TR><TD><IMG src=\"C:\\Prog\\Drawing\\ICON16\\34567.bmp\"></TD><TD>103</TD><TD>\x93\x5F</TD>"
                  "<TD><IMG src=\"D:\\\x8B\x40\x94\x5C\\KELO2\\v5.0_ICON16\\34567.bmp\"></TD><TD>34567</TD>"
                  "<TD>\x93\x5F\x90\xFC</TD></TR>\r\n" +
                  kClose);
}

TEST_F(IconTable, MarkupInTheMapIsEscaped) {
    m_installed.m_strIcon16Folder = "C:\\A&B \"q\" <c>\\ICON16";
    m_backup.m_strIcon16Folder = "C:\\K\\";
    Add("1&2", "<b>&\"x\"", "<s>", "表>ソ");
    ASSERT_TRUE(m_writer.WriteTable());
    EXPECT_EQ(ReadBytes(m_table),
              kOpen + kHeader +
                  "<TR><TD><IMG src=\"C:\\A&amp;B &quot;q&quot; &lt;c&gt;\\ICON16\\0&lt;s&gt;.bmp\"></TD>"
                  "<TD>1&amp;2</TD><TD>&lt;b&gt;&amp;&quot;x&quot;</TD>"
                  "<TD><IMG src=\"C:\\K\\0&lt;s&gt;.bmp\"></TD><TD>0&lt;s&gt;</TD>"
                  "<TD>\x95\x5C&gt;\x83\x5C</TD></TR>\r\n" +
                  kClose);
}

TEST_F(IconTable, UnopenableTableIsLeftAsItWas) {
    const std::string older = "older table\r\n";
    WriteBytes(m_table, older);
    Add("1", "a", "2", "b");
    {
        const CUniqueFile held = test::HoldOpen(m_table);
        ASSERT_TRUE(held);
        EXPECT_FALSE(m_writer.WriteTable()) << "held open elsewhere";
    }
    EXPECT_EQ(m_writer.m_strPath, m_table) << "OpenTable can still name the file";
    EXPECT_EQ(ReadBytes(m_table), older);
    SetFileAttributesA(m_table.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(m_writer.WriteTable()) << "read-only";
    EXPECT_EQ(ReadBytes(m_table), older);
}

// The build links IconTable.html in this folder to /dev/full: the open succeeds, every write fails.
TEST_F(IconTable, WriteErrorAfterTheOpenIsAFailure) {
    const char* fullDisk = std::getenv("TESSIVAL_FULL_DISK_DIR");
    if (!fullDisk || !*fullDisk) GTEST_SKIP() << "no full device to write to here";
    CIconTableWriter writer(test::WindowsPathOf(fullDisk) + "\\");
    writer.m_pRecords = &m_records;
    writer.m_pInstalledSet = &m_installed;
    writer.m_pBackupSet = &m_backup;
    Add("1", "a", "2", "b");
    EXPECT_FALSE(writer.WriteTable());
    EXPECT_EQ(writer.m_strPath, test::WindowsPathOf(fullDisk) + "\\IconTable.html");

    // The failure is the write's: the same file opens for writing.
    CTextFileWriter probe;
    ASSERT_TRUE(probe.Create(writer.m_strPath));
    probe.Write("x\n");
    EXPECT_FALSE(probe.Close());
}

// The tests of the two roads to the shell: the desktop's shell when the tool is elevated, the
// tool's own ShellExecute when the desktop's shell does not answer. Either way the browser
// (the recorder) receives the table's path exactly once.
class IconTableShell : public ::testing::Test {
protected:
    void SetUp() override {
        m_writer.m_pRecords = &m_records;
        m_writer.m_pInstalledSet = &m_installed;
        m_writer.m_pBackupSet = &m_backup;
        ASSERT_TRUE(m_writer.WriteTable());
    }
    // Exactly one path arrives: a second one would show both roads taken.
    void ExpectOpenedOnceBy(const test::CShellAssociation& shell, const std::string& opener) {
        EXPECT_EQ(shell.WaitForReceived(1), std::vector<std::string>{m_root / "IconTable.html"});
        EXPECT_EQ(shell.WaitForReceived(2, 1500).size(), 1u) << "the table was opened twice";
        EXPECT_EQ(shell.Openers(), std::vector<std::string>{opener});
    }

    test::CTestFolder m_root{"機能 表"}; // a space and trail bytes 5C in the path
    CRecordList m_records;
    CIconSet m_installed;
    CIconSet m_backup;
    CIconTableWriter m_writer{m_root.Dir()};
};

TEST_F(IconTableShell, ElevatedOpensThroughTheDesktopShell) {
    // Wine gives every process an elevated token, as the manifest gets the tool on Windows.
    ASSERT_TRUE(IsProcessElevated());
    EXPECT_TRUE(m_writer.OpenTable()) << "nothing is registered for .html yet";

    test::CShellAssociation shell;
    EXPECT_TRUE(m_writer.OpenTable());
    ExpectOpenedOnceBy(shell, "explorer.exe");
}

// Run as a child of the next test, with the desktop's shell out of reach.
TEST(IconTableShellChild, OpensTheTableNamedByTheParent) {
    const char* variable = std::getenv("TESSIVAL_OPEN_TABLE");
    if (!variable) GTEST_SKIP() << "run by WithoutTheDesktopShellTheToolOpensItItself";
    const std::string path = variable;
    ASSERT_TRUE(IsProcessElevated());
    EXPECT_FALSE(ShellExecuteFromDesktop(path, "open")) << "the desktop's shell still answered";
    CIconTableWriter writer(std::string{});
    writer.m_strPath = path;
    EXPECT_TRUE(writer.OpenTable());
    // Alive while the recorder starts, so that it can name the program that started it.
    Sleep(3000);
}

TEST_F(IconTableShell, WithoutTheDesktopShellTheToolOpensItItself) {
    // Wine's desktop shell serves every program of the session and cannot be stopped under
    // the other tests; the child is cut off from it instead: without the proxy DLL of the
    // shell's automation interfaces it cannot reach the desktop's shell windows, as a program
    // on a desktop without Explorer cannot.
    test::CShellAssociation shell;
    char self[MAX_PATH * 2] = {};
    ASSERT_NE(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
    const std::string unixSelf = test::UnixPathOf(self);
    if (unixSelf.empty()) GTEST_SKIP() << "cuts the child off through Wine's DLL overrides";
    // Started from the Unix side: Wine reads the overrides from the Unix environment.
    const std::string script = "WINEDLLOVERRIDES=mscoree,mshtml,actxprxy= TESSIVAL_OPEN_TABLE=" +
                               test::ShellQuote(test::Utf8Of(m_root / "IconTable.html")) + " wine " +
                               test::ShellQuote(unixSelf) + " --gtest_filter=IconTableShellChild.* >/dev/null 2>&1";
    ASSERT_TRUE(test::RunUnixShell(script, 60000)) << "the child failed or did not end within 60 s";
    ExpectOpenedOnceBy(shell, "test_comparison_table.exe");
}

} // namespace
} // namespace tessival
