// A backup is checked before it is trusted: files cut short, zeroed, replaced or missing, and lists
// cut short or missing, against the real runs over real folders. Each damaged file gets its box,
// its log line and its exit code, and nothing damaged is written over the installation. /verify
// reads the same backups and names the same files, writing nothing but its log.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/backup_list.h"
#include "files/registry_record.h"
#include "resource.h"
#include "run_fixture.h"
#include "run_session.h"
#include "runs/admin_queries.h"
#include "runs/exit_codes.h"
#include "runs/messages.h"
#include "win/file_system.h"

namespace tessival {
namespace {

using test::CRunFixture;
using test::CSession;

// File names as the backup and installed folders hold them, five digits, so the row added below
// with "1234" is found as 01234. The order matters: Expected ties the first to row 101 and the
// other to row 102.
const char* const kIds[] = {"01234", "23456"};

std::string BackupFile(const CRunFixture& fx, int size, const std::string& id) {
    return fx.Backup(size) + "\\" + id + ".bmp";
}

// Keeps the first half, rounded down. value() throws when the file cannot be read, so a wrong path
// ends the test with an error instead of leaving a case with no damage done.
void Truncate(const std::string& path) {
    const std::string bytes = test::ReadBytes(path).value();
    test::WriteBytes(path, bytes.substr(0, bytes.size() / 2));
}

// The length stays as it was, so a check of size alone would not notice this damage.
void Zero(const std::string& path) {
    test::WriteBytes(path, std::string(test::ReadBytes(path).value().size(), '\0'));
}

// The two rows, switched once: the backup is taken and listed, the old look installed.
struct CSwitched {
    // The session ends with this constructor, so the damage is done between two sessions: the
    // restore or /verify that follows starts from what the switch left on disk.
    CSwitched() {
        fx.AddRow("101", "円", "1234", "円弧");
        fx.AddRow("102", "線", "23456", "直線");
        fx.WriteMap();
        CSession s(fx);
        EXPECT_EQ(s.Switch(), 0u);
    }
    // The installed bitmap as expected: the original, or the old look where it was not restored.
    std::string Expected(int size, const std::string& id, bool restored) const {
        // Whatever a restore leaves alone must still be the old look of its row, for example 01234
        // at size 16 is row 101's bitmap.
        return restored ? CRunFixture::NewLookBmp(id, size)
                        : CRunFixture::OldLookBmp(id == kIds[0] ? "101" : "102", size);
    }
    CRunFixture fx;
};

// A record that cannot be loaded counts as not switched, so a lost record fails the expectation
// too.
bool RecordSaysSwitched() {
    CSwitchRecord record;
    return record.Load("5.0") == ERROR_SUCCESS && record.m_bSwitched;
}

DWORD ExitCode(const CSession& s) {
    return ExitCodeOf(s.runner.LastOutcome(), true);
}

// Built from the program's own message, so the tests follow a change of its wording.
std::string DamagedLine(const std::string& shownPath) {
    return FormatText(IDS_DAMAGED_FILE, {shownPath});
}

struct CCase {
    // More than a label: the /verify test looks for "no list" in it to choose the expected exit
    // code, so keep those words in the cases that delete the list and out of the others.
    const char* name;
    std::function<void(const CRunFixture&)> damage;
    // The backup files (shown below the program folder) named as damaged; empty: none.
    std::vector<std::string> damaged;
    // Size and id of each bitmap that must keep the old look. It can differ from the damaged
    // names: a list cut short is named alone, yet neither bitmap of its size is restored.
    std::set<std::pair<int, std::string>> notRestored;
};

// The order within damaged counts: the box must name the first, and /verify must log them in just
// this order, 16 before 24. A deleted list is not damage by itself and the restore still
// completes, but a zeroed or emptied file is found without it.
std::vector<CCase> DamageCases() {
    const std::string b16 = "KELO2\\v5.0_ICON16\\", b24 = "KELO2\\v5.0_ICON24\\";
    return {
        {"whole", [](const CRunFixture&) {}, {}, {}},
        {"a file cut short",
         [](const CRunFixture& fx) { Truncate(BackupFile(fx, 16, "01234")); },
         {b16 + "01234.bmp"},
         {{16, "01234"}}},
        {"a file zeroed",
         [](const CRunFixture& fx) { Zero(BackupFile(fx, 24, "23456")); },
         {b24 + "23456.bmp"},
         {{24, "23456"}}},
        {"a file missing",
         [](const CRunFixture& fx) { DeleteFileA(BackupFile(fx, 16, "23456").c_str()); },
         {b16 + "23456.bmp"},
         {{16, "23456"}}},
        {"a file that the list does not name as it is",
         [](const CRunFixture& fx) {
             // A bitmap made the same way but for another id, so it is the list that shows it does
             // not belong here.
             test::WriteBytes(BackupFile(fx, 24, "01234"), CRunFixture::NewLookBmp("09999", 24));
         },
         {b24 + "01234.bmp"},
         {{24, "01234"}}},
        {"two files damaged, in both sizes",
         [](const CRunFixture& fx) {
             Zero(BackupFile(fx, 16, "23456"));
             Truncate(BackupFile(fx, 24, "01234"));
         },
         {b16 + "23456.bmp", b24 + "01234.bmp"},
         {{16, "23456"}, {24, "01234"}}},
        {"the list cut short",
         [](const CRunFixture& fx) { Truncate(fx.Backup(16) + "\\" + kBackupListFile); },
         {b16 + kBackupListFile},
         {{16, "01234"}, {16, "23456"}}},
        {"no list, as an earlier version left it",
         [](const CRunFixture& fx) { DeleteFileA((fx.Backup(24) + "\\" + kBackupListFile).c_str()); },
         {},
         {}},
        {"no list, and a file zeroed",
         [](const CRunFixture& fx) {
             DeleteFileA((fx.Backup(16) + "\\" + kBackupListFile).c_str());
             Zero(BackupFile(fx, 16, "01234"));
         },
         {b16 + "01234.bmp"},
         {{16, "01234"}}},
        {"no list, and a file emptied",
         [](const CRunFixture& fx) {
             DeleteFileA((fx.Backup(24) + "\\" + kBackupListFile).c_str());
             test::WriteBytes(BackupFile(fx, 24, "23456"), "");
         },
         {b24 + "23456.bmp"},
         {{24, "23456"}}},
    };
}

TEST(BackupCheck, ARestoreWritesNothingDamaged) {
    const std::vector<CCase> cases = DamageCases();
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so no damage carries over into the next.
        CSwitched setup;
        const CRunFixture& fx = setup.fx;
        c.damage(fx);
        CSession s(fx);
        const DWORD worker = s.Restore();
        const std::string log = s.Log();
        if (c.damaged.empty()) {
            EXPECT_EQ(worker, 0u);
            EXPECT_EQ(s.view.Story().back(), "box 114 64 buttons 00");
            EXPECT_EQ(ExitCode(s), 0u);
        } else {
            EXPECT_EQ(worker, 1u);
            const std::string box = s.view.Story().back();
            // rfind from position 0 finds only a match at the very start, so the box must begin
            // with this text and may go on after it.
            EXPECT_EQ(box.rfind("box 160 16 buttons 00 + " + DamagedLine(c.damaged.front()), 0), 0u) << box;
            // Only the stop's bits are compared; the rest of the code is left open here.
            EXPECT_EQ(ExitCode(s) & kExitStopMask, kExitBackupDamaged);
            for (const std::string& path : c.damaged)
                EXPECT_NE(log.find(DamagedLine(path) + "\r\n"), std::string::npos) << log;
            EXPECT_TRUE(RecordSaysSwitched()) << "a partial restore leaves the record switched";
        }
        for (int size : {16, 24})
            for (const char* id : kIds) {
                // With 01234 cut short at size 16, that one bitmap stays old and the other three
                // must be restored: one damaged file does not hold back the rest.
                const bool restored = !c.notRestored.count({size, id});
                EXPECT_EQ(test::ReadBytes(fx.Installed(size) + "\\" + id + ".bmp"), setup.Expected(size, id, restored))
                    << size << " " << id << (restored ? " not restored" : " written over with a damaged file");
            }
    }
}

// Each file of both backup folders with its bytes, the lists too.
std::map<std::string, std::string> BackupBytes(const CRunFixture& fx) {
    // The size goes into the key, as in "16\01234.bmp", because both folders hold the same file
    // names and one would overwrite the other.
    std::map<std::string, std::string> bytes;
    for (int size : {16, 24})
        for (const auto& [name, content] : CRunFixture::Snapshot(fx.Backup(size)))
            bytes[std::to_string(size) + "\\" + name] = content;
    return bytes;
}

TEST(BackupCheck, VerifyNamesEachDamagedFileAndWritesOnlyTheLog) {
    for (const CCase& c : DamageCases()) {
        SCOPED_TRACE(c.name);
        CSwitched setup;
        const CRunFixture& fx = setup.fx;
        c.damage(fx);
        // Taken after the damage, so /verify must leave even the damaged files as it found them.
        const auto backupBefore = BackupBytes(fx);
        const auto installed16 = CRunFixture::Snapshot(fx.Installed(16)),
                   installed24 = CRunFixture::Snapshot(fx.Installed(24));
        std::string report;
        const DWORD code = RunVerify(fx.ProgramDir(), report);
        const bool unlisted = std::string(c.name).find("no list") != std::string::npos;
        // Damage outranks a missing list: no list with a zeroed file expects kExitBackupDamaged,
        // no list alone kVerifyUnlisted.
        EXPECT_EQ(code, !c.damaged.empty() ? kExitBackupDamaged : unlisted ? kVerifyUnlisted : kExitAllDone);
        // A log that is not there reads as empty and fails the checks below instead of throwing.
        const std::string log = test::ReadBytes(fx.ProgramDir() + "Tessival.log").value_or("");
        // Every line that names a file: "path : reason".
        std::vector<std::string> named;
        std::string lastLine;
        // Stepping past each line end means a closing "\r\n" adds no empty line, so lastLine ends
        // as the last line with text. A last line without "\r\n" is taken up to the end of the
        // log.
        for (std::size_t start = 0; start < log.size();) {
            std::size_t end = log.find("\r\n", start);
            if (end == std::string::npos) end = log.size();
            lastLine = log.substr(start, end - start);
            const std::size_t colon = lastLine.find(" : ");
            if (colon != std::string::npos) named.push_back(lastLine.substr(0, colon));
            start = end + 2;
        }
        // The whole list is compared, so an extra name, a repeated one or another order fails as
        // well.
        EXPECT_EQ(named, c.damaged) << log;
        EXPECT_EQ(lastLine.rfind("[/verify] ", 0), 0u) << lastLine;
        // The unreadable count is 0 in each case: a missing file is expected among the damaged
        // ones.
        const std::string counts =
            "壊れている " + std::to_string(c.damaged.size()) + "件、読めない 0件、終了コード " + std::to_string(code);
        // Compares the end of the line. The min keeps substr in range when the line is shorter
        // than the counts, which then simply differ.
        EXPECT_EQ(lastLine.substr(lastLine.size() - std::min(lastLine.size(), counts.size())), counts);
        // The output says what the log says.
        std::string logAsReport = log;
        // Erases just the "\r" of each pair, since the report ends its lines with "\n" alone. The
        // comparison takes the whole log, so nothing from the earlier switch may be left in it.
        for (std::size_t at; (at = logAsReport.find("\r\n")) != std::string::npos;) logAsReport.erase(at, 1);
        EXPECT_EQ(report, logAsReport);
        EXPECT_EQ(BackupBytes(fx), backupBefore);
        EXPECT_EQ(CRunFixture::Snapshot(fx.Installed(16)), installed16);
        EXPECT_EQ(CRunFixture::Snapshot(fx.Installed(24)), installed24);
        EXPECT_TRUE(RecordSaysSwitched());
    }
}

} // namespace
} // namespace tessival
