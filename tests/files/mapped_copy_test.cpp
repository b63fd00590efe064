// The mapped copy on real folders: what is copied, what ticks, the exact run lines, the bitmap
// checks and the rows that share an installed bitmap.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "win/handles.h"
#include "map/icon_id_map.h"
#include "win/path.h"
#include "files/work_context.h"
#include "support/counting_progress.h"
#include "support/hold_open.h"
#include "support/layout.h"
#include "support/test_folder.h"
#include "win/file_find.h"
#include "win/file_system.h"
#include "files/mapped_copy.h"
#include "files/bitmap_check.h"

namespace tessival {
namespace {

using test::CCountingProgress;
using test::CTestFolder;
using test::HoldOpen;
using test::MakeBmp;
using test::ReadBytes;
using test::WriteBytes;

// "ファイルが存在しません" as CP932 bytes, spelt out so that a wrong source charset shows.
const std::string kMissing = "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB9\x82\xF1";

// An old-look set and an installed set below one program folder whose name ends in 5C.
class MappedCopy : public ::testing::Test {
protected:
    CTestFolder m_root{"機能"};
    CCountingProgress m_progress;
    CWorkContext m_work{m_root.Dir(), m_progress};
    std::string m_old16 = test::OldLookFolder(m_root.Path(), 16);
    std::string m_old24 = test::OldLookFolder(m_root.Path(), 24);
    std::string m_inst16 = test::InstalledFolder(m_root / "Drawing", 16);
    std::string m_inst24 = test::InstalledFolder(m_root / "Drawing", 24);

    void SetUp() override {
        for (const std::string& folder : {m_old16, m_old24, m_inst16, m_inst24}) test::MakeDirs(folder);
    }
    CIconMapRecord& Add(const std::string& oldId, const std::string& oldName, const std::string& newId,
                        const std::string& newName) {
        auto record = std::make_unique<CIconMapRecord>();
        record->m_strOldId = oldId;
        record->m_strOldName = oldName;
        record->m_strNewId = PadNewId(newId);
        record->m_strNewName = newName;
        m_work.m_records.push_back(std::move(record));
        return *m_work.m_records.back();
    }
};

TEST_F(MappedCopy, TwoPassesCopyFlagAndReport) {
    // Seeds: old-look 16 px 1xx, old-look 24 px 2xx, installed 16 px 3xx, installed 24 px 4xx.
    const auto put = [](const std::string& folder, const std::string& id, unsigned seed) {
        WriteBytes(folder + "\\" + id + ".bmp", MakeBmp(seed));
    };
    CIconMapRecord& onlyIn16 = Add("101", "円", "1234", "円弧"); // new ID padded to 01234
    put(m_old16, "101", 101);
    put(m_inst16, "01234", 301);
    put(m_inst24, "01234", 401);
    put(m_inst16, "1234", 391); // the unpadded name is not the one meant
    CIconMapRecord& onlyIn24 = Add("102", "線", "23456", "直線");
    put(m_old24, "102", 202);
    put(m_inst16, "23456", 302);
    put(m_inst24, "23456", 402);
    CIconMapRecord& neither = Add("103", "点", "34567", "点線");
    put(m_inst16, "34567", 303);
    put(m_inst24, "34567", 403);
    CIconMapRecord& notInstalled16 = Add("104", "面", "45678", "平面");
    put(m_old16, "104", 104);
    put(m_old24, "104", 204);
    put(m_inst24, "45678", 404);
    CIconMapRecord& first = Add("105", "A", "56789", "B");
    CIconMapRecord& second = Add("106", "C", "56789", "D"); // same new ID: the later row wins
    for (unsigned id : {105u, 106u}) {
        put(m_old16, std::to_string(id), id);
        put(m_old24, std::to_string(id), 100 + id);
    }
    put(m_inst16, "56789", 305);
    put(m_inst24, "56789", 405);

    EXPECT_TRUE(CopyMapped(m_work, m_old16, m_inst16));
    EXPECT_EQ(m_progress.m_nTicks, 3u) << "only the three copies tick";
    EXPECT_TRUE(CopyMapped(m_work, m_old24 + "\\", m_inst24 + "\\"));
    EXPECT_EQ(m_progress.m_nTicks, 7u);

    EXPECT_EQ(m_work.m_runLines, (std::vector<std::string>{
                                     "\x90\xFC : " + m_old16 + "\\102.bmp" + kMissing,
                                     "\x93\x5F : " + m_old16 + "\\103.bmp" + kMissing,
                                     "\x95\xBD\x96\xCA : " + m_inst16 + "\\45678.bmp" + kMissing,
                                     "\x89\x7E : " + m_old24 + "\\101.bmp" + kMissing,
                                     "\x93\x5F : " + m_old24 + "\\103.bmp" + kMissing,
                                 }));
    EXPECT_TRUE(onlyIn16.m_bMissing);
    EXPECT_TRUE(onlyIn24.m_bMissing) << "missing in one size is missing for the table";
    EXPECT_TRUE(neither.m_bMissing);
    EXPECT_TRUE(notInstalled16.m_bMissing);
    EXPECT_FALSE(first.m_bMissing);
    EXPECT_FALSE(second.m_bMissing);

    const auto installed = [](const std::string& folder, const std::string& id) {
        return ReadBytes(folder + "\\" + id + ".bmp");
    };
    EXPECT_EQ(installed(m_inst16, "01234"), MakeBmp(101));
    EXPECT_EQ(installed(m_inst24, "01234"), MakeBmp(401));
    EXPECT_EQ(installed(m_inst16, "1234"), MakeBmp(391));
    EXPECT_EQ(installed(m_inst16, "23456"), MakeBmp(302));
    EXPECT_EQ(installed(m_inst24, "23456"), MakeBmp(202)) << "flagged at 16 px, still copied at 24 px";
    EXPECT_EQ(installed(m_inst16, "34567"), MakeBmp(303));
    EXPECT_EQ(installed(m_inst24, "34567"), MakeBmp(403));
    EXPECT_FALSE(PathExists(m_inst16 + "\\45678.bmp")) << "an installed bitmap is never created";
    EXPECT_EQ(installed(m_inst24, "45678"), MakeBmp(204));
    EXPECT_EQ(installed(m_inst16, "56789"), MakeBmp(106));
    EXPECT_EQ(installed(m_inst24, "56789"), MakeBmp(206));
}

// Counts the ticks, and remembers the threads that made them.
class CThreadsProgress : public CCountingProgress {
public:
    void Tick() override {
        CCountingProgress::Tick();
        m_threads.insert(GetCurrentThreadId());
    }
    std::set<DWORD> m_threads;
};

// Rows that name one installed bitmap, in any case of its letters, are copied in map order, one
// after the other: the last row's old look is installed whole, never an earlier one or a mix.
// The other rows keep the second copy thread busy meanwhile. The first row's bitmap is large, so
// that the last row, copied alongside it, would end first.
TEST_F(MappedCopy, RowsSharingAnInstalledBitmapAreCopiedInMapOrder) {
    const std::string large = MakeBmp(1) + std::string(8 << 20, 'x');
    const std::string small = MakeBmp(2);
    Add("101", "n", "abcde", "m");
    for (int other = 0; other < 8; ++other) {
        const std::string id = std::to_string(110 + other);
        Add(id, "n", "fg" + id, "m");
        WriteBytes(m_old16 + "\\" + id + ".bmp", MakeBmp(110 + other));
        WriteBytes(m_inst16 + "\\fg" + id + ".bmp", MakeBmp(999));
    }
    Add("102", "n", "ABCDE", "m");
    WriteBytes(m_old16 + "\\101.bmp", large);
    WriteBytes(m_old16 + "\\102.bmp", small);
    WriteBytes(m_inst16 + "\\ABCDE.bmp", MakeBmp(999));
    CThreadsProgress progress;
    CWorkContext work(m_root.Dir(), progress);
    work.m_records = std::move(m_work.m_records);

    EXPECT_TRUE(CopyMapped(work, m_old16, m_inst16));
    EXPECT_EQ(progress.m_nTicks, 10u);
    EXPECT_GE(progress.m_threads.size(), 2u) << "the rows did not spread over the copy threads";
    const std::optional<std::string> installed = ReadBytes(m_inst16 + "\\ABCDE.bmp");
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->size(), small.size()) << "the first row's copy ended last";
    EXPECT_TRUE(*installed == small) << "the installed bitmap is not the later row's";
    for (int other = 0; other < 8; ++other)
        EXPECT_EQ(ReadBytes(m_inst16 + "\\fg" + std::to_string(110 + other) + ".bmp"), MakeBmp(110 + other));
}

TEST_F(MappedCopy, FailedCopyTicksIsReportedAndTheLoopGoesOn) {
    Add("101", "円", "1234", "円弧");
    Add("102", "線", "23456", "直線");
    for (const char* id : {"101", "102"}) WriteBytes(m_old16 + "\\" + id + ".bmp", MakeBmp(std::stoi(id)));
    WriteBytes(m_inst16 + "\\01234.bmp", "installed");
    WriteBytes(m_inst16 + "\\23456.bmp", "installed");
    const CUniqueFile held = HoldOpen(m_inst16 + "\\01234.bmp");

    EXPECT_FALSE(CopyMapped(m_work, m_old16, m_inst16));
    EXPECT_EQ(m_progress.m_nTicks, 2u);
    EXPECT_EQ(m_work.m_runLines, std::vector<std::string>{m_old16 + "\\101.bmp -> " + m_inst16 + "\\01234.bmp"});
    EXPECT_FALSE(m_work.m_records[0]->m_bMissing) << "a failed copy is not a missing bitmap";
    EXPECT_EQ(ReadBytes(m_inst16 + "\\23456.bmp"), MakeBmp(102));
}

// The copy learns that a bitmap is missing from its own open. An old look that is there but held
// by another program is not missing: its row fails, unless its installed bitmap is missing, which
// is named as before. A whole installed folder that is missing names each installed bitmap.
TEST_F(MappedCopy, AHeldOldLookIsNotMissing) {
    Add("101", "円", "1234", "円弧");  // held old look, installed bitmap missing
    Add("102", "線", "23456", "直線"); // held old look, installed bitmap there
    for (const char* id : {"101", "102"}) WriteBytes(m_old16 + "\\" + id + ".bmp", MakeBmp(std::stoi(id)));
    WriteBytes(m_inst16 + "\\23456.bmp", "installed");
    {
        const CUniqueFile held101 = HoldOpen(m_old16 + "\\101.bmp");
        const CUniqueFile held102 = HoldOpen(m_old16 + "\\102.bmp");
        EXPECT_FALSE(CopyMapped(m_work, m_old16, m_inst16));
    }
    EXPECT_EQ(m_progress.m_nTicks, 1u) << "only the failed copy ticks";
    EXPECT_EQ(m_work.m_runLines, (std::vector<std::string>{
                                     "\x89\x7E\x8C\xCA : " + m_inst16 + "\\01234.bmp" + kMissing,
                                     m_old16 + "\\102.bmp -> " + m_inst16 + "\\23456.bmp",
                                 }));
    EXPECT_TRUE(m_work.m_records[0]->m_bMissing);
    EXPECT_FALSE(m_work.m_records[1]->m_bMissing);
    EXPECT_EQ(ReadBytes(m_inst16 + "\\23456.bmp"), "installed");

    m_work.m_runLines.clear();
    const std::string absent = m_root / "absent";
    EXPECT_TRUE(CopyMapped(m_work, m_old16, absent));
    EXPECT_EQ(m_work.m_runLines, (std::vector<std::string>{
                                     "\x89\x7E\x8C\xCA : " + absent + "\\01234.bmp" + kMissing,
                                     "\x92\xBC\x90\xFC : " + absent + "\\23456.bmp" + kMissing,
                                 }));
    EXPECT_FALSE(PathExists(absent));
}

// Only a whole BMP of its installed bitmap's size goes in; each other old look keeps the installed
// bitmap as it was, ticks, is flagged for the table, counted, and named with why. An installed
// bitmap that is no BMP says nothing of the size it should have.
TEST_F(MappedCopy, OnlyAWholeBitmapOfTheInstalledSizeIsCopied) {
    const struct {
        const char* oldId;
        std::string oldLook;
        std::string installed;
        std::string line; // after "<old look's path> : "; empty when copied
    } cases[] = {
        {"101", MakeBmp(1), MakeBmp(501), ""},
        {"102", "旧ID,旧名称\r\nこれはテキストです\r\n", MakeBmp(502),
         "BMP形式のビットマップではないため、コピーしませんでした。"},
        {"103", MakeBmp(3).substr(0, 70), MakeBmp(503),
         "ビットマップが途中で切れているか壊れているため、コピーしませんでした。"},
        {"104", MakeBmp(4, 24), MakeBmp(504), "24×24ピクセルのビットマップのため、コピーしませんでした。置き換える "},
        {"105", MakeBmp(5, 24), "installed, no BMP", ""},
        {"106", "BM", MakeBmp(506), "BMP形式のビットマップではないため、コピーしませんでした。"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        const std::string newId = std::string("0") + c.oldId + "0";
        Add(c.oldId, "o", newId, "n");
        WriteBytes(m_old16 + "\\" + c.oldId + ".bmp", c.oldLook);
        WriteBytes(m_inst16 + "\\" + newId + ".bmp", c.installed);
        if (c.line.empty()) continue;
        std::string line = m_old16 + "\\" + c.oldId + ".bmp : " + c.line;
        if (line.back() == ' ') line += m_inst16 + "\\" + newId + ".bmp は 16×16ピクセルです。";
        expected.push_back(line);
    }
    // A read-only installed bitmap stays read-only when its old look is refused.
    const std::string readOnly = m_inst16 + "\\01060.bmp";
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    const DWORD attributes = GetFileAttributesA(readOnly.c_str());
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(CopyMapped(m_work, m_old16, m_inst16)) << "a refused old look is no failed copy";
    EXPECT_EQ(GetFileAttributesA(readOnly.c_str()), attributes);
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(m_work.m_runLines, expected);
    EXPECT_EQ(m_progress.m_nTicks, 6u);
    EXPECT_EQ(m_work.m_counts.m_nCopied, 2u);
    EXPECT_EQ(m_work.m_counts.m_nUnusable, 4u);
    EXPECT_EQ(m_work.m_counts.m_nMissing, 0u);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const bool copied = c.line.empty();
        EXPECT_EQ(ReadBytes(m_inst16 + "\\0" + c.oldId + "0.bmp"), copied ? c.oldLook : c.installed) << c.oldId;
        EXPECT_EQ(m_work.m_records[i]->m_bMissing, !copied) << c.oldId;
    }
}

// An old ID whose bitmap is missing, and which names one with leading zeros, up to five digits,
// gets a line that says so; the guessed file is never copied.
TEST_F(MappedCopy, AMissingOldIdNamesTheBitmapWithLeadingZeros) {
    const struct {
        const char* oldId;
        const char* present; // the old look that is there
        bool hint;
    } cases[] = {
        {"1002", "01002", true},    {"12", "00012", true},  {"34", "000034", false},
        {"12345", "012345", false}, {"A12", "0A12", false},
    };
    std::vector<std::string> expected;
    int n = 0;
    for (const auto& c : cases) {
        const std::string newId = std::to_string(90000 + n++);
        Add(c.oldId, "o", newId, "n");
        WriteBytes(m_old16 + "\\" + c.present + ".bmp", MakeBmp(1));
        WriteBytes(m_inst16 + "\\" + newId + ".bmp", MakeBmp(2));
        expected.push_back("o : " + m_old16 + "\\" + c.oldId + ".bmp" + kMissing);
        if (c.hint)
            expected.push_back(
                m_old16 + "\\" + c.present + ".bmp : 旧ID「" + c.oldId +
                "」のビットマップはありませんが、先頭に0を付けたこのファイルがあります。表計算ソフトで保存"
                "したときに0が消えたのかもしれません。対応表（IconIDMap.csv）の旧IDを確かめてください。");
    }
    EXPECT_TRUE(CopyMapped(m_work, m_old16, m_inst16));
    EXPECT_EQ(m_work.m_runLines, expected);
    EXPECT_EQ(m_work.m_counts.m_nCopied, 0u) << "a guess is not copied";
    EXPECT_EQ(m_work.m_counts.m_nMissing, std::size(cases));
}

TEST_F(MappedCopy, EmptyListIsDoneAtOnce) {
    EXPECT_TRUE(CopyMapped(m_work, m_root / "absent", m_root / "absent too"));
    EXPECT_EQ(m_progress.m_nTicks, 0u);
    EXPECT_TRUE(m_work.m_runLines.empty());
}

} // namespace
} // namespace tessival
