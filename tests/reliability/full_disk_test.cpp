// A full disk against the real program: a small real file system (the tmpfs that scripts/test.sh
// mounts for the test user and names in TESSIVAL_SMALL_FS) is drive Q: of the prefix. Each case
// puts the program folder or the installation there, fills the drive so that one step of a
// "/switch" runs out of space (the backup, the switch, the log, the table, the record of what the
// tool wrote), and checks what the run leaves: no staged .partial folder, no half backup that
// counts, the installed bitmaps untouched or switched whole, and the exit code the README gives
// for that row. Then, with the space free again, a switch and a restore must give back every
// original. One gtest case per row (Cases/FullDisk.*/backup, .../switch, .../log, .../table,
// .../record), so ctest can keep a row that the tool does not meet yet out of the suite.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace tessival::test {
namespace {

constexpr char kLetter = 'q';
const std::string kRoot = "Q:\\";
const std::string kCaseFolder = "Q:\\case";
const std::string kFiller = "Q:\\filler";
constexpr DWORD kRunMs = 120000;

std::optional<unsigned long long> FreeBytes() {
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceExA(kRoot.c_str(), &available, &total, &free)) return std::nullopt;
    return available.QuadPart;
}

// A page of tmpfs: the unit a file's space is counted in.
constexpr unsigned long long kPage = 4096;

unsigned long long PagesOf(const std::string& bytes) {
    return (bytes.size() + kPage - 1) / kPage;
}

// Fills the drive with one file so that pagesLeft pages stay free.
void FillLeaving(unsigned long long pagesLeft) {
    const auto free = FreeBytes();
    ASSERT_TRUE(free) << "no free space figure for " << kRoot;
    ASSERT_GE(*free / kPage, pagesLeft) << "the drive has less room than the case leaves";
    WriteBytes(kFiller, std::string(static_cast<std::size_t>((*free / kPage - pagesLeft) * kPage), 'F'));
    ASSERT_EQ(FreeBytes().value_or(0) / kPage, pagesLeft) << "the fill left another amount free";
}

std::optional<DWORD> RunCommandLine(const CToolSetup& s, const char* option) {
    return CCommandLineRun(s.m_strExe, option).WaitForExit(kRunMs);
}

std::string CodeText(std::optional<DWORD> code) {
    return code ? std::to_string(*code) : std::string("none (still running after 120 s)");
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool AnyStaged(const CToolSetup& s) {
    return Exists(s.BackupFolder(16) + ".partial") || Exists(s.BackupFolder(24) + ".partial");
}

// The backup counts (both folders there) and holds exactly the originals.
// A backup folder's bitmaps, without the list they are checked against.
CFolderBytes BackupBitmaps(const std::string& folder) {
    CFolderBytes bitmaps = ReadFolder(folder);
    bitmaps.erase("TessivalBackup.lst");
    return bitmaps;
}

bool BackupWhole(const CToolSetup& s) {
    return s.BackupExists() && BackupBitmaps(s.BackupFolder(16)) == s.m_originals[0] &&
           BackupBitmaps(s.BackupFolder(24)) == s.m_originals[1];
}

// The old-look bitmaps made two pages long, so that writing one over an installed bitmap of one
// page needs room on the drive.
void EnlargeOldLooks(CToolSetup& s) {
    for (int i = 0; i < 2; ++i) {
        for (auto& [installedName, bytes] : s.m_oldLook[i]) {
            const int row = std::atoi(installedName.c_str() + 1) - 2000; // "02000+row.bmp"
            bytes += std::string(kPage + 100, 'L');
            WriteBytes(s.OldLookFolder(i == 0 ? 16 : 24) + "\\" + std::to_string(1000 + row) + ".bmp", bytes);
        }
    }
}

// A first switch and a restore with room enough: the backup is in place, and the log and the
// table of a switch are there.
void SwitchAndRestoreFirst(CToolSetup& s) {
    ASSERT_EQ(RunCommandLine(s, "/switch"), std::optional<DWORD>(1));
    ASSERT_EQ(RunCommandLine(s, "/restore"), std::optional<DWORD>(0));
    ASSERT_TRUE(BackupWhole(s));
}

struct CCase {
    const char* id; // the gtest name of the row
    const char* name;
    bool programOnDrive;                                  // else the installation is on it
    std::function<void(CToolSetup&)> arrange;             // with room enough, before the fill
    std::function<unsigned long long(CToolSetup&)> pages; // pages left free for the /switch
    std::function<void(const CToolSetup&, DWORD)> check;  // after the /switch, still full
};

void PrintTo(const CCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<CCase> Cases() {
    std::vector<CCase> cases;
    cases.push_back({"backup",
                     "the backup runs out of space",
                     true,
                     {},
                     [](CToolSetup& s) {
                         // Room for half of the backup's files.
                         return static_cast<unsigned long long>(s.m_originals[0].size() + s.m_originals[1].size()) / 2;
                     },
                     [](const CToolSetup& s, DWORD code) {
                         // The space may run out on a copy (58, with the failed copy's 8) or on the
                         // list written after the copies (50).
                         EXPECT_EQ(code & ~0x08u, 50u) << "the backup failed, nothing written";
                         EXPECT_FALSE(s.BackupExists()) << "a half backup counts";
                         EXPECT_EQ(s.NotRestored(), std::vector<std::string>{}) << "the installation was touched";
                     }});
    cases.push_back({"switch", "the switch runs out of space", false, EnlargeOldLooks,
                     [](CToolSetup& s) {
                         // Room for half of the switch's extra pages.
                         return static_cast<unsigned long long>(s.SwitchedCount().second) / 2;
                     },
                     [](const CToolSetup& s, DWORD code) {
                         EXPECT_EQ(code, 73u) << "the switch failed (72), rows missing (1)";
                         EXPECT_TRUE(BackupWhole(s)) << "the backup is not the originals";
                     }});
    cases.push_back({"log", "the log runs out of space", true,
                     [](CToolSetup& s) {
                         SwitchAndRestoreFirst(s);
                         DeleteFileA(s.Log().c_str());
                         ASSERT_TRUE(ReadBytes(s.Table()));
                     },
                     [](CToolSetup& s) {
                         // The table of the switch before, which this switch writes again, fits.
                         const unsigned long long table = PagesOf(ReadBytes(s.Table()).value_or(""));
                         DeleteFileA(s.Table().c_str());
                         return table;
                     },
                     [](const CToolSetup& s, DWORD code) {
                         EXPECT_EQ(code, 5u) << "switched with rows missing (1), the log not written (4)";
                         EXPECT_EQ(s.SwitchedCount().first, s.SwitchedCount().second);
                         EXPECT_TRUE(BackupWhole(s));
                     }});
    // The switch writes the record of what the tool wrote anew beside the old one, before its first
    // write (the rows it is about to write beside the history: about twice the record the first
    // switch left) and after its copies: that room stays free. Once the record is renamed into
    // place, what is left is smaller than the table of that switch, which does not fit.
    static unsigned long long recordPages = 0, tablePages = 0;
    cases.push_back(
        {"table", "the table runs out of space", true,
         [](CToolSetup& s) {
             // Long names make the table many pages larger than the record, which holds no names.
             const std::string map = ReadBytes(s.Map()).value_or("");
             std::string longer;
             for (std::size_t start = 0, line = 0; start < map.size(); ++line) {
                 std::size_t end = map.find("\r\n", start);
                 if (end == std::string::npos) end = map.size();
                 std::string row = map.substr(start, end - start);
                 if (line > 0 && !row.empty()) {
                     const std::size_t newId = row.find(',', row.find(',') + 1);
                     row.insert(newId, std::string(200, 'x'));
                     row += std::string(200, 'y');
                 }
                 longer += row + "\r\n";
                 start = end + 2;
             }
             WriteBytes(s.Map(), longer);
             ASSERT_EQ(RunCommandLine(s, "/switch"), std::optional<DWORD>(1));
             recordPages =
                 PagesOf(ReadBytes(s.m_strProgramFolder + "\\KELO2\\v" + s.m_strVersion + "_Written.lst").value_or(""));
             tablePages = PagesOf(ReadBytes(s.Table()).value_or(""));
             ASSERT_EQ(RunCommandLine(s, "/restore"), std::optional<DWORD>(0));
             ASSERT_TRUE(BackupWhole(s));
             DeleteFileA(s.Table().c_str());
         },
         [](CToolSetup&) {
             EXPECT_GT(tablePages, 4 * recordPages) << "the table would fit in the record's room";
             return 2 * recordPages;
         },
         [](const CToolSetup& s, DWORD code) {
             EXPECT_EQ(code, 5u) << "switched with rows missing (1), the table not written (4)";
             const std::string log = ReadBytes(s.Log()).value_or("");
             EXPECT_NE(log.find("IconTable.html"), std::string::npos) << "the log names the table: " << log;
             EXPECT_EQ(s.SwitchedCount().first, s.SwitchedCount().second);
             EXPECT_TRUE(BackupWhole(s));
         }});
    // No room at all: the record of what the tool wrote, which the switch writes before its first
    // copy, does not fit, and nothing is switched.
    cases.push_back({"record", "the record of what the tool wrote runs out of space", true, SwitchAndRestoreFirst,
                     [](CToolSetup&) { return 0ull; },
                     [](const CToolSetup& s, DWORD code) {
                         EXPECT_EQ(code, 50u) << "the backup's stop, box 107 (48), nothing written (2)";
                         const std::string log = ReadBytes(s.Log()).value_or("");
                         EXPECT_NE(log.find(std::string(kText107) + "\r\n"), std::string::npos) << "box 107: " << log;
                         EXPECT_EQ(s.NotRestored(), std::vector<std::string>{}) << "the installation was touched";
                         EXPECT_TRUE(BackupWhole(s));
                     }});
    return cases;
}

class FullDisk : public ::testing::TestWithParam<CCase> {
protected:
    void SetUp() override {
        const char* smallFs = std::getenv("TESSIVAL_SMALL_FS");
        if (!smallFs || !*smallFs)
            GTEST_SKIP() << "no small file system: scripts/test.sh run as root mounts one and names it in "
                            "TESSIVAL_SMALL_FS";
        ASSERT_TRUE(MapDrive(kLetter, smallFs)) << "cannot make " << smallFs << " drive Q:";
        DeleteFileA(kFiller.c_str());
        RemoveTree(kCaseFolder);
    }
    void TearDown() override {
        DeleteFileA(kFiller.c_str());
        RemoveTree(kCaseFolder);
        UnmapDrive(kLetter);
    }
};

TEST_P(FullDisk, TheRunFailsAndLosesNothing) {
    const CCase& c = GetParam();
    const double started = NowMs();
    CSetupOptions options;
    options.rows = 40;
    options.missingEvery = 10;
    (c.programOnDrive ? options.programFolderPath : options.drawingFolderPath) = kCaseFolder;
    CToolSetup setup(options);
    if (c.arrange) c.arrange(setup);
    if (HasFailure()) return;
    FillLeaving(c.pages(setup));
    if (HasFailure()) return;

    const std::optional<DWORD> code = RunCommandLine(setup, "/switch");
    const bool staged = AnyStaged(setup);
    const auto [switched, total] = setup.SwitchedCount();
    const std::optional<std::string> log = ReadBytes(setup.Log());
    const std::optional<std::string> table = ReadBytes(setup.Table());
    auto size = [](const std::optional<std::string>& file) {
        return file ? std::to_string(file->size()) + " bytes" : std::string("none");
    };
    std::string lastLine = log.value_or("");
    while (!lastLine.empty() && (lastLine.back() == '\n' || lastLine.back() == '\r')) lastLine.pop_back();
    lastLine = lastLine.substr(lastLine.rfind('\n') == std::string::npos ? 0 : lastLine.rfind('\n') + 1);
    std::printf("[fulldisk] %s: exit %s; staged folder left: %s; backup counts: %s, holds the originals: %s; %d of "
                "%d mapped bitmaps switched; log %s, table %s; log's last line: %s\n",
                c.name, CodeText(code).c_str(), staged ? "yes" : "no", setup.BackupExists() ? "yes" : "no",
                BackupWhole(setup) ? "yes" : "no", switched, total, size(log).c_str(), size(table).c_str(),
                Utf8Of(lastLine).c_str());
    EXPECT_TRUE(code) << "the /switch did not end within 120 s";
    EXPECT_FALSE(staged) << "the staged folder is left";
    if (code) c.check(setup, *code);

    // With room again, the next switch and restore give back every original.
    DeleteFileA(kFiller.c_str());
    EXPECT_EQ(RunCommandLine(setup, "/switch"), std::optional<DWORD>(1)) << "the switch after the space came back";
    EXPECT_TRUE(BackupWhole(setup)) << "the backup after the space came back";
    EXPECT_EQ(RunCommandLine(setup, "/restore"), std::optional<DWORD>(0));
    EXPECT_EQ(setup.NotRestored(), std::vector<std::string>{}) << "after the space came back";
    std::printf("[fulldisk] %-32s %s (%.1f s)\n", c.name, HasFailure() ? "FAILED" : "ok", (NowMs() - started) / 1000);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CCase>& info) { return std::string(info.param.id); });

} // namespace
} // namespace tessival::test
