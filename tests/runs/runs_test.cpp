// The switch and restore runs on their worker, over real folders, with a recording view.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "win/path.h"
#include "files/work_context.h"
#include "recording_view.h"
#include "resource.h"
#include "run_fixture.h"
#include "run_session.h"
#include "runs/exit_codes.h"
#include "runs/messages.h"
#include "runs/runs.h"
#include "support/clock.h"
#include "support/hold_open.h"
#include "support/shell_association.h"
#include "support/texts.h"
#include "win/file_system.h"

namespace tessival {
namespace {

using test::CHeldFile;
using test::CRecordingView;
using test::CRowFiles;
using test::CRunFixture;
using test::CSession;
using Story = std::vector<std::string>;

Story Filter(const std::vector<std::string>& events, std::initializer_list<const char*> prefixes) {
    Story out;
    for (const auto& e : events)
        for (const char* p : prefixes)
            if (e.rfind(p, 0) == 0) out.push_back(e);
    return out;
}

std::string Bmp(const std::string& folder, const std::string& id) {
    return test::ReadBytes(folder + "\\" + id + ".bmp").value_or("<missing>");
}

void CopyTree(const std::string& from, const std::string& to) {
    test::MakeDirs(to);
    for (const auto& [name, bytes] : CRunFixture::Snapshot(from)) test::WriteBytes(to + "\\" + name, bytes);
}

TEST(Catalogue, TextsLoadAsShiftJisBytes) {
    const struct {
        UINT id;
        const char* text;
    } cases[] = {
        {IDS_ABOUTBOX, test::kText101},
        {IDS_APP_TITLE, test::kAppTitle},
        {IDS_BACKUP_FAILED, test::kText107},
        {IDS_SWITCH_FAILED, test::kText108},
        {IDS_SWITCH_DONE, test::kText109},
        {IDS_BACKUP_RUNNING, test::kText110},
        {IDS_SWITCH_RUNNING, test::kText111},
        {IDS_RESTORE_FAILED, test::kText112},
        {IDS_RESTORE_RUNNING, test::kText113},
        {IDS_RESTORE_DONE, test::kText114},
        {IDS_MAP_READ_FAILED, test::kText118},
        {IDS_SWITCH_DONE_ASK_TABLE, test::kText119},
        // The second line of 118; "%1" stands for the line number.
        {IDS_MAP_CANNOT_OPEN, test::kText120},
        {IDS_MAP_FEW_FIELDS, "%1行目の項目が4つ未満です。「旧ID,旧名称,新ID,新名称」の4つを書いてください。"},
        {IDS_MAP_PATH_IN_ID,
         "%1行目のIDに「\\」「/」「:」など、IDに使えない文字があります。その文字を取り除いてください。"},
        {IDS_MAP_DEVICE_ID,
         "%1行目のIDはWindowsの予約名（CON、NUL、COM1など）のため使えません。別のIDにしてください。"},
        {IDS_MAP_NOT_SHIFT_JIS,
         "%1行目にShift-JISで表せない文字（絵文字など）があります。別の文字に置き換えてください。"},
        {IDS_MAP_UNCLOSED_QUOTE, "%1行目の「\"」で始まる項目が「\"」で閉じられていません。項目の終わりに「\"」を付けて"
                                 "ください。セルの中の改行は使えないので、取り除いてください。"},
        {IDS_MAP_TEXT_AFTER_QUOTE,
         "%1行目の「\"」で囲んだ項目のあとに文字があります。項目の中の「\"」は「\"\"」のように"
         "2つ続けて書いてください。"},
        {IDS_MAP_COMMA_NEEDS_QUOTES, "（この行は5つ目より後ろにも項目があります。名称に「,」を入れるときは、"
                                     "名称を「\"」で囲んでください。）"},
        {IDS_MAP_NO_HEADER, "見出しの行がありません（1行目がアイコンの行になっています）。1行目の前に「旧ID,旧名称,"
                            "新ID,新名称」の見出しの行を入れてください。"},
        {IDS_ORIGINALS_NOT_FOUND, test::kText126},
        {IDS_NO_OLD_LOOK_IDS, test::kText147},
        {IDS_NO_USABLE_OLD_LOOK, test::kText148},
        {IDS_ANOTHER_RUN, test::kText149},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadText(c.id), c.text) << c.id;
    // The literals above are Shift-JIS because of the compiler's execution charset; pin the bytes.
    EXPECT_EQ(LoadText(IDS_APP_TITLE), "KELO\x87\x55\x83\x41\x83\x43\x83\x52\x83\x93\x90\xD8\x82\xE8\x91\xD6\x82\xA6");
    EXPECT_EQ(LoadText(IDS_ABOUTBOX).substr(25, 6), "\xCA\xDE\xB0\xBC\xDE\xAE")
        << "half-width katakana stay single bytes";
    EXPECT_EQ(LoadText(9999), "");
}

TEST(Runs, FirstSwitchSecondSwitchAndRestore) {
    CRunFixture fx;
    fx.AddRow("101", "円", "1234", "円弧");
    fx.AddRow("102", "線", "23456", "直線");
    fx.AddRow("103", "点", "34567", "点", CRowFiles{.old24 = false});
    fx.WriteMap();
    test::WriteBytes(fx.Installed(16) + "\\99999.bmp", test::MakeBmp(999)); // named by no row
    const auto before16 = CRunFixture::Snapshot(fx.Installed(16));
    const auto before24 = CRunFixture::Snapshot(fx.Installed(24));

    {
        CSession s(fx);
        EXPECT_EQ(s.Switch(), 0u);
        EXPECT_EQ(s.view.Story(),
                  (Story{"status 110", "status 111", "status 109", "box 119 36 buttons 00 + " + test::MissingLine(1)}));
        const auto events = s.view.Events();
        EXPECT_EQ(events.front(), "run started");
        EXPECT_EQ(events.back(), "run ended, backup 1");
        // Backup: 4 + 3 files; switch: 2 x 3 rows. Every phase ends at 0.
        EXPECT_EQ(Filter(events, {"range", "pos"}), (Story{"range 7", "pos 0", "pos 0", "range 6", "pos 0", "pos 0"}));
        EXPECT_EQ(s.view.Ticks(), 7u + 5u) << "seven backed up, five switched (103 has no 24-pixel old look)";

        EXPECT_EQ(fx.BackupSnapshot(16), before16);
        EXPECT_EQ(fx.BackupSnapshot(24), before24);
        EXPECT_EQ(test::ListFiles(fx.m_program / "KELO2"), std::vector<std::string>{"v5.0_Written.lst"})
            << "beside the backup folders only the record of what the tool wrote";
        EXPECT_FALSE(PathExists(fx.Backup(16) + ".partial"));
        EXPECT_EQ(Bmp(fx.Installed(16), "01234"), CRunFixture::OldLookBmp("101", 16));
        EXPECT_EQ(Bmp(fx.Installed(24), "23456"), CRunFixture::OldLookBmp("102", 24));
        EXPECT_EQ(Bmp(fx.Installed(24), "34567"), CRunFixture::NewLookBmp("34567", 24));
        EXPECT_EQ(Bmp(fx.Installed(16), "99999"), test::MakeBmp(999));
        EXPECT_EQ(s.Log(), "点 : " + fx.OldLook(24) + "\\103.bmpファイルが存在しません\r\n");
        EXPECT_TRUE(test::ReadBytes(fx.m_program / "IconTable.html").has_value());

        // The second switch finds the backup and leaves it alone.
        EXPECT_EQ(s.Switch(), 0u);
        EXPECT_EQ(s.view.Story(),
                  (Story{"status 111", "status 109", "box 119 36 buttons 00 + " + test::MissingLine(1)}));
        EXPECT_EQ(fx.BackupSnapshot(16), before16);
        EXPECT_EQ(fx.BackupSnapshot(24), before24);
    }

    // Restore right after a new start-up, with the backup present.
    CSession s(fx);
    EXPECT_EQ(s.Restore(), 0u);
    EXPECT_EQ(s.view.Story(), (Story{"status 113", "status 114", "box 114 64 buttons 00"}));
    EXPECT_EQ(Filter(s.view.Events(), {"range"}), (Story{"range 5"})) << "only the five bitmaps the switch wrote";
    EXPECT_EQ(CRunFixture::Snapshot(fx.Installed(16)), before16);
    EXPECT_EQ(CRunFixture::Snapshot(fx.Installed(24)), before24);
    EXPECT_EQ(fx.BackupSnapshot(16), before16) << "the backup stays";
    EXPECT_TRUE(s.view.ButtonEnabled(IDC_RESTORE_BUTTON));
}

// An installed bitmap after a failed run: the old look of oldId, or its original when null.
struct CInstalledBitmap {
    int size;
    const char* newId;
    const char* oldId;
};

TEST(Runs, FailedRuns) {
    struct Case {
        const char* name;
        bool backupFirst;   // a complete backup exists before the run
        bool switchedFirst; // and the installed bitmaps are switched
        int heldSize;       // the installed bitmap held open during the run
        const char* heldId;
        bool restore; // the run: restore, else switch
        Story story;
        bool backupAfter; // BackupExists after the run, and so the restore button
        bool tableAfter;  // IconTable.html exists after the run
        std::function<std::string(const CRunFixture&)> logLine;
        std::vector<CInstalledBitmap> installed;
    };
    const Case cases[] = {
        {"backup fails",
         false,
         false,
         16,
         "23456",
         false,
         {"status 110", "status empty", "box 107 16 buttons 00 + " + test::HeldLine("ICON16\\23456.bmp", 107)},
         false,
         false,
         [](const CRunFixture& fx) {
             return fx.Installed(16) + "\\23456.bmp -> " + fx.Backup(16) + ".partial\\23456.bmp";
         },
         {{16, "01234", nullptr}, {16, "23456", nullptr}, {24, "01234", nullptr}, {24, "23456", nullptr}}},
        {"switch fails",
         true,
         false,
         16,
         "01234",
         false,
         {"status 111", "status empty", "box 108 16 buttons 00 + " + test::HeldLine("ICON16\\01234.bmp", 108)},
         true,
         false,
         [](const CRunFixture& fx) { return fx.OldLook(16) + "\\101.bmp -> " + fx.Installed(16) + "\\01234.bmp"; },
         {{16, "01234", nullptr}, {16, "23456", "102"}, {24, "01234", "101"}, {24, "23456", "102"}}},
        {"restore fails",
         true,
         true,
         24,
         "23456",
         true,
         {"status 113", "status empty", "box 112 16 buttons 00 + " + test::HeldLine("ICON24\\23456.bmp", 112)},
         true,
         true,
         [](const CRunFixture& fx) { return fx.Backup(24) + "\\23456.bmp -> " + fx.Installed(24) + "\\23456.bmp"; },
         {{16, "01234", nullptr}, {16, "23456", nullptr}, {24, "01234", nullptr}, {24, "23456", "102"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRunFixture fx;
        fx.AddRow("101", "円", "1234", "円弧");
        fx.AddRow("102", "線", "23456", "直線");
        fx.WriteMap();
        if (c.backupFirst) {
            CopyTree(fx.Installed(16), fx.Backup(16));
            CopyTree(fx.Installed(24), fx.Backup(24));
        }
        if (c.switchedFirst) {
            CSession s(fx);
            ASSERT_EQ(s.Switch(), 0u);
        }
        CSession s(fx);
        DWORD code = 0;
        {
            const CUniqueFile held = test::HoldOpen(fx.Installed(c.heldSize) + "\\" + c.heldId + ".bmp");
            code = c.restore ? s.Restore() : s.Switch();
        }
        EXPECT_EQ(code, 1u);
        EXPECT_EQ(s.view.Story(), c.story);
        EXPECT_TRUE(s.view.ButtonEnabled(IDC_SWITCH_BUTTON));
        EXPECT_EQ(s.view.ButtonEnabled(IDC_RESTORE_BUTTON), c.backupAfter);
        EXPECT_EQ(BackupExists(s.work.m_backupSet), c.backupAfter);
        EXPECT_FALSE(PathExists(fx.Backup(16) + ".partial"));
        // The copies that failed, then the box's second line: which file, why, and what to do.
        const std::string& box = c.story.back();
        EXPECT_EQ(s.Log(), c.logLine(fx) + "\r\n" + box.substr(box.find(" + ") + 3) + "\r\n")
            << "a failed run logs the copies that failed";
        EXPECT_EQ(test::ReadBytes(fx.m_program / "IconTable.html").has_value(), c.tableAfter);
        for (const auto& b : c.installed) {
            EXPECT_EQ(Bmp(fx.Installed(b.size), b.newId),
                      b.oldId ? CRunFixture::OldLookBmp(b.oldId, b.size) : CRunFixture::NewLookBmp(b.newId, b.size))
                << b.size << " " << b.newId;
        }
    }
}

TEST(Runs, ABackupThatFailedIsTakenWholeByTheNextSwitch) {
    CRunFixture fx;
    fx.AddRow("101", "円", "1234", "円弧");
    fx.AddRow("102", "線", "23456", "直線");
    fx.WriteMap();
    const auto original16 = CRunFixture::Snapshot(fx.Installed(16));
    CSession s(fx);
    {
        const CUniqueFile held = test::HoldOpen(fx.Installed(24) + "\\01234.bmp");
        ASSERT_EQ(s.Switch(), 1u);
    }
    EXPECT_EQ(s.Switch(), 0u);
    EXPECT_EQ(s.view.Story().front(), "status 110");
    EXPECT_EQ(fx.BackupSnapshot(16), original16);
    EXPECT_EQ(Bmp(fx.Backup(24), "01234"), CRunFixture::NewLookBmp("01234", 24));
}

TEST(Runs, OnlyYesOpensTheTable) {
    CRunFixture fx;
    fx.AddRow("101", "円", "1234", "円弧");
    fx.WriteMap();
    test::CShellAssociation shell;
    CSession s(fx);
    s.view.Answer({IDNO});
    ASSERT_EQ(s.Switch(), 0u);
    s.view.Answer({IDYES});
    ASSERT_EQ(s.Switch(), 0u);
    EXPECT_EQ(shell.WaitForReceived(1), (Story{fx.ProgramDir() + "IconTable.html"}));
    Sleep(500); // a stray open after No would have arrived by now
    EXPECT_EQ(shell.Received().size(), 1u) << "No opened the table too";
}

// The installed folders are gone: no installation is found, and the switch stops before it takes
// a backup of nothing or tries a row.
TEST(Runs, MissingInstalledFoldersWithNoBackup) {
    CRunFixture fx;
    fx.AddRow("101", "円", "1234", "円弧");
    fx.AddRow("102", "線", "23456", "直線");
    fx.WriteMap();
    test::RemoveTree(fx.Drawing());
    CSession s(fx);
    EXPECT_EQ(s.Switch(), 1u);
    EXPECT_EQ(s.view.Story(), (Story{"status empty", "box 142 16 buttons 00"}));
    EXPECT_FALSE(PathExists(fx.Backup(16)));
    EXPECT_FALSE(PathExists(fx.Backup(24)));
    ASSERT_EQ(s.work.m_records.size(), 2u);
    for (const auto& r : s.work.m_records) EXPECT_FALSE(r->m_bMissing);
    EXPECT_FALSE(test::ReadBytes(fx.m_program / "IconTable.html").has_value());
    EXPECT_FALSE(test::ReadBytes(fx.m_program / "Tessival.log").has_value());
    EXPECT_FALSE(s.view.ButtonEnabled(IDC_RESTORE_BUTTON));
}

// A switch that copied nothing says what the user must bring: the KELO folder, old IDs that name
// its files, old looks it can use, or new IDs that name installed bitmaps.
TEST(Runs, ASwitchThatCopiedNothingSaysWhatIsMissing) {
    const struct {
        const char* name;
        CRowFiles files;
        bool removeOldLookFolder;
        bool textOldLooks;
        UINT box;
    } cases[] = {
        {"no KELO folder", {}, true, false, IDS_NO_OLD_LOOK},
        {"no old ID in the KELO folder", {false, false, true, true}, false, false, IDS_NO_OLD_LOOK_IDS},
        {"no old look usable", {}, false, true, IDS_NO_USABLE_OLD_LOOK},
        {"no installed bitmap", {true, true, false, false}, false, false, IDS_NO_INSTALLED_BITMAPS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRunFixture fx;
        fx.AddRow("101", "円", "1234", "円弧", c.files);
        fx.AddRow("102", "線", "23456", "直線", c.files);
        fx.WriteMap();
        if (c.removeOldLookFolder) test::RemoveTree(fx.m_program / "KELO");
        if (c.textOldLooks)
            for (int size : {16, 24})
                for (const char* id : {"101", "102"}) test::WriteBytes(fx.OldLook(size) + "\\" + id + ".bmp", "text");
        CSession s(fx);
        EXPECT_EQ(s.Switch(), 1u);
        ASSERT_FALSE(s.view.Story().empty());
        EXPECT_EQ(s.view.Story().back(), "box " + std::to_string(c.box) + " 16 buttons 00");
        EXPECT_EQ(s.work.m_counts.m_nCopied, 0u);
    }
}

TEST(Runs, UnreadableMapStartsNoRun) {
    CRunFixture fx; // no map written
    CSession s(fx);
    EXPECT_EQ(s.Switch(), 999u) << "no run started";
    // The status line is emptied first: no earlier run's result stands beside the box.
    EXPECT_EQ(s.view.Events(), (Story{"status empty", "box 118 16 buttons 10 + " + LoadText(IDS_MAP_CANNOT_OPEN)}));
}

TEST(Runs, ClicksDuringARunStartNothing) {
    CRunFixture fx;
    fx.AddRow("101", "円", "1234", "円弧");
    fx.WriteMap();
    // The gate outlives the session, whose end waits for the worker.
    test::CGate gate;
    CSession s(fx);
    s.view.m_onBox = [&](UINT id) {
        if (id == IDS_SWITCH_DONE_ASK_TABLE) gate.Pass();
    };
    s.runner.OnSwitchClicked();
    ASSERT_TRUE(gate.WaitUntilReached(30000)) << "waited 30 s for the table question";
    ASSERT_TRUE(s.runner.IsRunActive());

    // A map that can no longer be read: if a click read it, a box 118 would show.
    test::WriteBytes(fx.m_program / "IconIDMap.csv", "header\r\nshort,row\r\n");
    s.runner.OnSwitchClicked();
    s.runner.OnRestoreClicked();
    EXPECT_EQ(s.work.m_records.size(), 1u);

    gate.Open();
    // The run stays active after its last event until the window's side has seen it end.
    ASSERT_TRUE(test::WaitUntil([&] { return s.view.Events().back() == "run ended, backup 1"; }, 30000))
        << "waited 30 s for the worker's last event";
    EXPECT_TRUE(s.runner.IsRunActive());
    s.runner.OnRestoreClicked();
    EXPECT_EQ(s.runner.WaitForWorker(), 0u);
    EXPECT_FALSE(s.runner.IsRunActive());
    EXPECT_EQ(s.view.Events().front(), "run started");
    EXPECT_EQ(s.view.Story(), (Story{"status 110", "status 111", "status 109", "box 119 36 buttons 00"}))
        << "one switch and nothing else";
    EXPECT_EQ(s.runner.LastOutcome().m_run, RunCode::kSwitch) << "the late restore click started a run";

    // Once ended, the next click starts its run at once.
    EXPECT_EQ(s.Restore(), 0u);
    EXPECT_EQ(s.view.Story(), (Story{"status 113", "status 114", "box 114 64 buttons 00"}));
}

TEST(Runs, LargeMapSetsTheFullProgressRange) {
    CRunFixture fx;
    // Every row is missing, so only the range is measured: empty installed folders.
    test::RemoveTree(fx.Installed(16));
    test::RemoveTree(fx.Installed(24));
    test::MakeDirs(fx.Installed(16));
    test::MakeDirs(fx.Installed(24));
    std::string text = "header\r\n";
    for (int i = 0; i < 40000; ++i) text += std::to_string(i) + ",n," + std::to_string(100000 + i) + ",m\r\n";
    test::WriteBytes(fx.m_program / "IconIDMap.csv", text);
    CSession s(fx);
    EXPECT_EQ(s.Switch(), 1u) << "nothing was switched";
    EXPECT_EQ(Filter(s.view.Events(), {"range"}), (Story{"range 0", "range 80000"}));
}

// A runner whose worker can never be started, as when the process has no room for a thread.
class CThreadlessRunner : public CRunner {
public:
    using CRunner::CRunner;

protected:
    std::thread NewThread(std::function<void()>) override {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
};

TEST(Runs, AWorkerThatCannotStartIsAFailedRun) {
    CRunFixture fx;
    fx.AddRow("101", "円", "1234", "円弧");
    fx.WriteMap();
    const auto installedBefore = CRunFixture::Snapshot(fx.Installed(16));
    struct CCase {
        const char* name;
        void (CRunner::*click)();
        const char* box;
        UINT result;
        DWORD stop;
    };
    for (const CCase& c :
         {CCase{"switch", &CRunner::OnSwitchClicked, "box 108 16 buttons 10", IDS_SWITCH_FAILED, kExitSwitchFailed},
          CCase{"restore", &CRunner::OnRestoreClicked, "box 112 16 buttons 10", IDS_RESTORE_FAILED,
                kExitRestoreFailed}}) {
        SCOPED_TRACE(c.name);
        CRecordingView view;
        CWorkContext work(fx.ProgramDir(), view);
        work.LocateSets();
        CThreadlessRunner runner(work, view);
        (runner.*c.click)();
        // The buttons were never turned off, the stop box says the run failed, and the run's end
        // gives the buttons back: nothing waits for a worker that does not exist.
        EXPECT_EQ(view.Events(), (Story{"status empty", c.box, "run ended, backup 0"}));
        EXPECT_FALSE(runner.IsRunActive());
        EXPECT_EQ(runner.WaitForWorker(), 1u) << "a failed run, not a run that did nothing";
        EXPECT_EQ(runner.LastOutcome().m_nResult, c.result);
        EXPECT_EQ(ExitCodeOf(runner.LastOutcome(), true), c.stop | kExitNothingDone);
    }
    EXPECT_EQ(CRunFixture::Snapshot(fx.Installed(16)), installedBefore);
    EXPECT_FALSE(PathExists(fx.Backup(16))) << "no backup was taken";
}

} // namespace
} // namespace tessival
