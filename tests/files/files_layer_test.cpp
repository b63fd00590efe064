// The file work of a switch end to end, without a window: located sets, backup, mapped copy,
// table and log, on a real installation in the test prefix's registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/comparison_table.h"
#include "win/path.h"
#include "files/work_context.h"
#include "support/counting_progress.h"
#include "support/registry_fixture.h"
#include "support/test_folder.h"
#include "win/file_system.h"
#include "files/backup.h"
#include "files/run_log.h"
#include "files/map_file.h"
#include "files/mapped_copy.h"

namespace tessival {
namespace {

using test::MakeBmp;
using test::ReadBytes;
using test::WriteBytes;

// The src attributes of the page, in order.
std::vector<std::string> ImageLinks(const std::string& page) {
    std::vector<std::string> links;
    const std::string open = "<IMG src=\"";
    // The search resumes just past each opening, so one tag yields one link. Entities are not
    // decoded: a folder with & in its name would come back as &amp; and differ from the plain
    // path.
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
        at += open.size();
        const std::size_t end = page.find('"', at);
        links.push_back(page.substr(at, end - at));
    }
    return links;
}

TEST(SwitchFiles, BackupMapTableAndLogTogether) {
    test::CTestFolder program{"prog"};
    test::CTestFolder drawing{"機能"};
    test::CInstallRegistry registry;
    registry.Install(drawing.Path(), "5.0");
    test::CCountingProgress progress;
    CWorkContext work(program.Dir(), progress);
    work.LocateSets();
    ASSERT_EQ(work.m_installedSet.m_strIcon16Folder, drawing / "ICON16");
    ASSERT_EQ(work.m_backupSet.m_strIcon24Folder, program / "KELO2\\v5.0_ICON24");

    const CIconSet& old = work.m_oldLookSet;
    const CIconSet& installed = work.m_installedSet;
    const CIconSet& backup = work.m_backupSet;
    // The backup folders are left out on purpose: BackupExists has to be false before TakeBackup
    // runs, and TakeBackup has to create them.
    for (const std::string& folder :
         {old.m_strIcon16Folder, old.m_strIcon24Folder, installed.m_strIcon16Folder, installed.m_strIcon24Folder})
        test::MakeDirs(folder);
    // The old look gets a 101.bmp in both sizes but no 102.bmp, which is what makes map row 102
    // missing later on.
    WriteBytes(old.m_strIcon16Folder + "\\101.bmp", MakeBmp(116));
    WriteBytes(old.m_strIcon24Folder + "\\101.bmp", MakeBmp(124, 24));
    for (const char* id : {"01234", "05555"}) {
        // id[2] is a character code, so each file has its own seed: '2' is 50 and gives 66 and 74
        // for 01234, '5' is 53 and gives 69 and 77 for 05555. None equals 116 or 124, the seeds of
        // the old look.
        WriteBytes(installed.m_strIcon16Folder + "\\" + id + ".bmp", MakeBmp(id[2] + 16));
        WriteBytes(installed.m_strIcon24Folder + "\\" + id + ".bmp", MakeBmp(id[2] + 24, 24));
    }
    WriteBytes(program / "IconIDMap.csv", "old,name,new,name\r\n101,円,1234,円弧\r\n102,線,5555,直線\r\n");

    // The backup as the switch takes it: staged, then renamed into place, over the full count.
    EXPECT_FALSE(BackupExists(backup));
    ASSERT_TRUE(TakeBackup(work));
    EXPECT_TRUE(BackupExists(backup));
    // Two installed bitmaps in each of two sizes make 4.
    EXPECT_EQ(progress.m_nRange, 4u);
    EXPECT_EQ(test::ListFiles(backup.m_strIcon16Folder),
              (std::vector<std::string>{"01234.bmp", "05555.bmp", "TessivalBackup.lst"}));
    EXPECT_EQ(ReadBytes(backup.m_strIcon24Folder + "\\05555.bmp"), MakeBmp('5' + 24, 24));
    EXPECT_FALSE(PathExists(backup.m_strIcon16Folder + ".partial"));

    // Drops whatever the earlier steps reported, so that the log compared at the end holds the
    // lines of the mapped copy alone.
    work.m_runLines.clear();
    ASSERT_TRUE(LoadIconMap(work));
    EXPECT_TRUE(CopyMapped(work, old.m_strIcon16Folder, installed.m_strIcon16Folder));
    EXPECT_TRUE(CopyMapped(work, old.m_strIcon24Folder, installed.m_strIcon24Folder));
    // The ticks are not reset after the backup. To its 4 come 2 from the mapped copies, where only
    // 101 has a source in each size.
    EXPECT_EQ(progress.m_nTicks, 4u + 2u);
    EXPECT_EQ(ReadBytes(installed.m_strIcon24Folder + "\\01234.bmp"), MakeBmp(124, 24));

    CIconTableWriter writer(work.m_strProgramFolder);
    // The table has to follow the mapped copy: a record with m_bMissing set gets no row, and the
    // links must show the bitmaps as they are after the switch.
    writer.m_pRecords = &work.m_records;
    writer.m_pInstalledSet = &installed;
    writer.m_pBackupSet = &backup;
    ASSERT_TRUE(writer.WriteTable());
    const auto page = ReadBytes(program / "IconTable.html");
    ASSERT_TRUE(page);
    // Row 102 was missing; row 101 links the old look now installed beside the saved bitmap.
    const std::vector<std::string> links = ImageLinks(*page);
    // Fatal on a mismatch, because links[0] and links[1] are read below.
    ASSERT_EQ(links, (std::vector<std::string>{installed.m_strIcon16Folder + "\\01234.bmp",
                                               backup.m_strIcon16Folder + "\\01234.bmp"}));
    EXPECT_EQ(ReadBytes(links[0]), MakeBmp(116));
    EXPECT_EQ(ReadBytes(links[1]), MakeBmp('2' + 16));

    WriteRunLog(work);
    // One line for each size of row 102, ICON16 first because that folder was copied first.
    EXPECT_EQ(ReadBytes(program / "Tessival.log"),
              "\x90\xFC : " + old.m_strIcon16Folder + "\\102.bmp" +
                  "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB9\x82\xF1\r\n" +
                  "\x90\xFC : " + old.m_strIcon24Folder + "\\102.bmp" +
                  "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB9\x82\xF1\r\n");
}

} // namespace
} // namespace tessival
