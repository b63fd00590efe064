// The real Tessival.exe, started in a program folder of its own next to a generated installation
// and driven through its window from this process, under Wine and Xvfb.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "e2e/fixture.h"
#include "resource.h"
#include "support/hold_open.h"
#include "support/registry_fixture.h"
#include "support/shell_association.h"
#include "support/test_folder.h"
#include "support/wine_paths.h"

namespace tessival::test {
namespace {

// The demo's map has one row whose bitmaps are missing in both sizes: the question says so.
const std::string kDemoQuestion = test::Text119(2);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 表 ends in the byte 0x5C: the program must find its folder whole.
        m_install.programFolder = m_root / "ツール表示";
        m_install.drawingFolder = m_root / "Morvane\\Drawing";
        m_install.rows = {
            {"101", "線分", "1001", "線分"},
            {"102", "円", "1002", "3点円"},
            {"103", "全体表示", "23456", "全体表示"},
            {"199", "計測", "1004", "距離計測"},
        };
        m_install.missingOldIds = {"199"};
        m_install.extraNewIds = {"09001"};
        m_install.WriteFiles();
        m_registry.Install(m_install.drawingFolder);

        m_strExe = m_install.programFolder + "\\Tessival.exe";
        ASSERT_TRUE(CopyFileA(WindowsPathOf(TESSIVAL_EXE).c_str(), m_strExe.c_str(), FALSE));
    }

    // Starts the program and waits for its dialog.
    std::unique_ptr<CProgramRun> Start() {
        auto run = std::make_unique<CProgramRun>(m_strExe);
        EXPECT_NE(run->WaitForDialog(), nullptr) << "no dialog";
        return run;
    }

    // Which generated picture a bitmap holds, "old 2" or "new 2", so failures read as looks.
    std::string LookOf(const std::string& path, int size) const {
        const std::optional<std::string> bytes = ReadBytes(path);
        if (!bytes) return "none";
        for (int i = 0; i < static_cast<int>(m_install.rows.size() + m_install.extraNewIds.size()); ++i) {
            if (*bytes == MakeIconBitmap(i, IconLook::Old, size)) return "old " + std::to_string(i);
            if (*bytes == MakeIconBitmap(i, IconLook::New, size)) return "new " + std::to_string(i);
        }
        return "other";
    }
    std::string Installed(int size, const std::string& newId) const {
        return LookOf(m_install.InstalledFolder(size) + "\\" + newId + ".bmp", size);
    }
    std::string BackedUp(int size, const std::string& newId) const {
        return LookOf(m_install.BackupFolder(size) + "\\" + newId + ".bmp", size);
    }

    // Once the run before has ended, asks the dialog to end, once; the exit code, or nothing when
    // the program still runs 15 s later.
    static std::optional<DWORD> CloseOnce(CProgramRun& run, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        if (!run.WaitUntilIdle()) return std::nullopt;
        PostMessageA(run.Dialog(), message, wParam, lParam);
        return run.WaitForExit(15000);
    }

    // A first switch, answered No; leaves the program idle with the backup in place.
    void SwitchAnsweredNo(CProgramRun& run) {
        run.Click(IDC_SWITCH_BUTTON);
        auto box = run.WaitForOwned(kAppTitle);
        ASSERT_TRUE(box);
        ASSERT_EQ(box->text, kDemoQuestion);
        ASSERT_TRUE(run.Answer(*box, IDNO));
        ASSERT_TRUE(run.WaitUntilIdle()) << "waited 30 s for the buttons after the question";
        ASSERT_TRUE(run.IsEnabled(IDC_RESTORE_BUTTON));
    }

    CTestFolder m_root{"e2e"};
    CInstallRegistry m_registry;
    CInstallation m_install;
    std::string m_strExe;
};

TEST_F(ProgramTest, StartUpEnablesRestoreOnlyWithABackupAndEmptiesTheStatusLine) {
    for (bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "with backup" : "without backup");
        if (backup) {
            MakeDirs(m_install.BackupFolder(16));
            MakeDirs(m_install.BackupFolder(24));
        }
        auto run = Start();
        ASSERT_NE(run->Dialog(), nullptr);
        EXPECT_TRUE(run->IsEnabled(IDC_SWITCH_BUTTON));
        EXPECT_EQ(run->IsEnabled(IDC_RESTORE_BUTTON), backup);
        // The template's placeholder text never shows.
        EXPECT_EQ(run->StatusText(), "");
        // Locating the backup set made the KELO2 folder, even with no run.
        EXPECT_TRUE(GetFileAttributesA((m_install.programFolder + "\\KELO2").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
        SendMessageA(run->Dialog(), WM_CLOSE, 0, 0);
        EXPECT_EQ(run->WaitForExit(), 0u);
    }
}

TEST_F(ProgramTest, FirstSwitchAnsweredNoBacksUpSwitchesAndLogsTheMissingRow) {
    CShellAssociation shell;
    auto run = Start();
    run->Click(IDC_SWITCH_BUTTON);

    auto box = run->WaitForOwned(kAppTitle);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, kDemoQuestion);
    EXPECT_TRUE(box->hasYes && box->hasNo);
    // The question holds the worker: the status already reports the switch, the buttons wait.
    EXPECT_EQ(run->StatusText(), kText109);
    EXPECT_FALSE(run->IsEnabled(IDC_SWITCH_BUTTON));
    EXPECT_FALSE(run->IsEnabled(IDC_RESTORE_BUTTON));

    ASSERT_TRUE(run->Answer(*box, IDNO));
    ASSERT_TRUE(WaitUntil([&] { return run->IsEnabled(IDC_SWITCH_BUTTON) && run->IsEnabled(IDC_RESTORE_BUTTON); }));
    EXPECT_EQ(run->StatusText(), kText109);

    for (int size : {16, 24}) {
        SCOPED_TRACE(size);
        // The backup holds every installed bitmap as it was, the map's and the extra one, and the
        // list it is checked against.
        EXPECT_EQ(ListFiles(m_install.BackupFolder(size)),
                  (std::vector<std::string>{"01001.bmp", "01002.bmp", "01004.bmp", "09001.bmp", "23456.bmp",
                                            "TessivalBackup.lst"}));
        EXPECT_EQ(BackedUp(size, "01002"), "new 1");
        EXPECT_EQ(BackedUp(size, "09001"), "new 4");
        EXPECT_EQ(Installed(size, "01001"), "old 0");
        EXPECT_EQ(Installed(size, "01002"), "old 1");
        EXPECT_EQ(Installed(size, "23456"), "old 2");
        EXPECT_EQ(Installed(size, "01004"), "new 3") << "the missing row is left alone";
    }
    const std::string kelo = m_install.programFolder + "\\KELO\\";
    EXPECT_EQ(ReadBytes(m_install.programFolder + "\\Tessival.log"),
              "計測 : " + kelo + "ICON16\\199.bmpファイルが存在しません\r\n" + "計測 : " + kelo +
                  "ICON24\\199.bmpファイルが存在しません\r\n");
    EXPECT_TRUE(ReadBytes(m_install.programFolder + "\\IconTable.html"));

    EXPECT_EQ(CloseOnce(*run, WM_CLOSE), 0u);
    EXPECT_TRUE(shell.WaitForReceived(1, 1000).empty()) << "No must not open the table";
}

TEST_F(ProgramTest, YesOpensTheComparisonTableThroughTheShell) {
    CShellAssociation shell;
    auto run = Start();
    run->Click(IDC_SWITCH_BUTTON);
    auto box = run->WaitForOwned(kAppTitle);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->text, kDemoQuestion);
    ASSERT_TRUE(run->Answer(*box, IDYES));

    EXPECT_EQ(shell.WaitForReceived(1), std::vector<std::string>{m_install.programFolder + "\\IconTable.html"});
    ASSERT_TRUE(WaitUntil([&] { return run->IsEnabled(IDC_RESTORE_BUTTON); }));
}

TEST_F(ProgramTest, RestoreAfterASwitchPutsTheNewLookBackAndSaysSoTwice) {
    auto run = Start();
    ASSERT_NO_FATAL_FAILURE(SwitchAnsweredNo(*run));
    ASSERT_EQ(Installed(16, "01001"), "old 0");

    ASSERT_TRUE(run->ClickAfterRun(IDC_RESTORE_BUTTON));
    auto box = run->WaitForOwned(kAppTitle);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, kText114);
    EXPECT_TRUE(box->hasOk && !box->hasYes && !box->hasNo);
    EXPECT_EQ(run->StatusText(), kText114);
    EXPECT_FALSE(run->IsEnabled(IDC_RESTORE_BUTTON));
    ASSERT_TRUE(run->Answer(*box, IDOK));

    ASSERT_TRUE(WaitUntil([&] { return run->IsEnabled(IDC_RESTORE_BUTTON); }));
    EXPECT_TRUE(run->IsEnabled(IDC_SWITCH_BUTTON));
    EXPECT_EQ(run->StatusText(), kText114);
    for (int size : {16, 24}) {
        const char* const ids[] = {"01001", "01002", "23456", "01004", "09001"};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Installed(size, ids[i]), "new " + std::to_string(i)) << size << " " << ids[i];
    }
}

TEST_F(ProgramTest, AFailedBackupStopsTheSwitchAndLeavesNoBackupBehind) {
    // Held without sharing, the bitmap cannot be copied: the backup of the 24-pixel folder fails.
    const std::string held = m_install.InstalledFolder(24) + "\\01002.bmp";
    CUniqueFile hold = HoldOpen(held);
    ASSERT_TRUE(hold);

    auto run = Start();
    run->Click(IDC_SWITCH_BUTTON);
    auto box = run->WaitForOwned(kAppTitle);
    ASSERT_TRUE(box);
    // The box says which file stopped the backup, why, and that nothing was changed.
    EXPECT_EQ(box->text, std::string(kText107) + "\n" + test::HeldLine("ICON24\\01002.bmp", 107));
    EXPECT_TRUE(box->hasOk && !box->hasYes);
    // The running text is gone before the stop box comes up.
    EXPECT_EQ(run->StatusText(), "");
    ASSERT_TRUE(run->Answer(*box, IDOK));

    ASSERT_TRUE(WaitUntil([&] { return run->IsEnabled(IDC_SWITCH_BUTTON); }));
    // Only a complete backup counts: none is in place, so there is nothing to restore.
    EXPECT_FALSE(run->IsEnabled(IDC_RESTORE_BUTTON));
    EXPECT_EQ(run->StatusText(), "");
    EXPECT_EQ(Installed(16, "01001"), "new 0") << "no switch after a failed backup";
    const std::optional<std::string> log = ReadBytes(m_install.programFolder + "\\Tessival.log");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find(held + " -> "), std::string::npos) << *log;

    // Once the bitmap is free again, the next switch takes the whole backup before switching.
    hold.reset();
    ASSERT_NO_FATAL_FAILURE(SwitchAnsweredNo(*run));
    EXPECT_TRUE(run->IsEnabled(IDC_RESTORE_BUTTON));
    EXPECT_EQ(BackedUp(24, "01002"), "new 1");
    EXPECT_EQ(Installed(24, "01002"), "old 1");
}

TEST_F(ProgramTest, AMissingMapStopsBeforeAnyRun) {
    ASSERT_TRUE(DeleteFileA((m_install.programFolder + "\\IconIDMap.csv").c_str()));
    auto run = Start();
    run->Click(IDC_SWITCH_BUTTON);
    auto box = run->WaitForOwned(kAppTitle);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, std::string(kText118) + "\n" + kText120);
    EXPECT_TRUE(box->hasOk && !box->hasYes);
    ASSERT_TRUE(run->Answer(*box, IDOK));

    run->Flush();
    EXPECT_TRUE(run->IsEnabled(IDC_SWITCH_BUTTON));
    EXPECT_FALSE(run->IsEnabled(IDC_RESTORE_BUTTON));
    EXPECT_EQ(GetFileAttributesA(m_install.BackupFolder(16).c_str()), INVALID_FILE_ATTRIBUTES);
    // No worker was started, so closing is allowed at once.
    PostMessageA(run->Dialog(), WM_CLOSE, 0, 0);
    EXPECT_EQ(run->WaitForExit(), 0u);
}

// The map in UTF-8 bytes, as Excel's "CSV UTF-8" saves it.
std::string Utf8WithBom(const std::string& sjis) {
    return "\xEF\xBB\xBF" + Utf8Of(sjis);
}

TEST_F(ProgramTest, AMapSavedAsUtf8SwitchesAndLogsInShiftJis) {
    WriteBytes(m_install.programFolder + "\\IconIDMap.csv", Utf8WithBom(IconMapBytes(m_install.rows)));
    auto run = Start();
    ASSERT_NO_FATAL_FAILURE(SwitchAnsweredNo(*run));
    EXPECT_EQ(Installed(16, "01002"), "old 1");
    const std::string kelo = m_install.programFolder + "\\KELO\\";
    EXPECT_EQ(ReadBytes(m_install.programFolder + "\\Tessival.log"),
              "計測 : " + kelo + "ICON16\\199.bmpファイルが存在しません\r\n" + "計測 : " + kelo +
                  "ICON24\\199.bmpファイルが存在しません\r\n");
}

TEST_F(ProgramTest, ABadMapStopsTheSwitchWithTheLineAndTheReasonAndAnEmptyStatusLine) {
    const std::string header = "旧ID,旧名称,新ID,新名称\r\n";
    const std::string row = "101,線分,1001,線分\r\n";
    const struct {
        const char* name;
        std::string map;
        std::string secondLine;
        bool hold = false; // held open by another program
    } cases[] = {
        {"text after a quoted name", header + row + "102,\"円\"弧,1002,円弧\r\n",
         "3行目の「\"」で囲んだ項目のあとに文字があります。項目の中の「\"」は「\"\"」のように2つ続けて書いてください"
         "。"},
        {"no header line", row + row,
         "見出しの行がありません（1行目がアイコンの行になっています）。1行目の前に"
         "「旧ID,旧名称,新ID,新名称」の見出しの行を入れてください。"},
        {"three fields", header + "101,線分,1001\r\n",
         "2行目の項目が4つ未満です。「旧ID,旧名称,新ID,新名称」の4つを書いてください。"},
        {"backslash in an ID", header + row + row + "..\\..\\x,線分,1001,線分\r\n",
         "4行目のIDに「\\」「/」「:」など、IDに使えない文字があります。その文字を取り除いてください。"},
        {"device as the old ID", header + "CON,線分,1001,線分\r\n",
         "2行目のIDはWindowsの予約名（CON、NUL、COM1など）のため使えません。別のIDにしてください。"},
        {"emoji in a UTF-8 map", Utf8WithBom(header + row) + "102,\xF0\x9F\x98\x80,1002,x\r\n",
         "3行目にShift-JISで表せない文字（絵文字など）があります。別の文字に置き換えてください。"},
        {"yen sign in a UTF-8 ID", Utf8WithBom(header) + "..\xC2\xA5x,a,1001,b\r\n",
         "2行目にShift-JISで表せない文字（絵文字など）があります。別の文字に置き換えてください。"},
        {"held by another program", header + row, kText120, true},
    };
    auto run = Start();
    // The status line holds the result of a run before the first case.
    ASSERT_NO_FATAL_FAILURE(SwitchAnsweredNo(*run));
    ASSERT_EQ(run->StatusText(), kText109);
    const std::string map = m_install.programFolder + "\\IconIDMap.csv";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(map, c.map);
        CUniqueFile held;
        if (c.hold) held = HoldOpen(map);
        ASSERT_TRUE(run->ClickAfterRun(IDC_SWITCH_BUTTON));
        auto box = run->WaitForOwned(kAppTitle);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, std::string(kText118) + "\n" + c.secondLine);
        EXPECT_EQ(run->StatusText(), "") << "no earlier result beside the box";
        ASSERT_TRUE(run->Answer(*box, IDOK));
    }
    run->Flush();
    EXPECT_EQ(Installed(16, "01002"), "old 1") << "the first switch stands; no bad map started a run";
}

// One way of asking the dialog to end, as the window receives it.
struct CCloseWay {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The title bar's close button and the system menu's Close both arrive as SC_CLOSE; Alt+F4 as
// a system key that default processing turns into SC_CLOSE; Escape and Enter go through the
// dialog manager, which makes them IDCANCEL and, with no button focused, IDOK.
const CCloseWay kCloseWays[] = {
    {"WM_CLOSE", WM_CLOSE, 0, 0},
    {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE, 0},
    {"Alt+F4", WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(0x203E0001)},
    {"Escape", WM_KEYDOWN, VK_ESCAPE, 0x00010001},
    {"IDCANCEL", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0},
    {"IDOK", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0},
    {"Enter without a focused button", WM_KEYDOWN, VK_RETURN, 0x001C0001},
};

TEST_F(ProgramTest, EveryWayOfClosingIsRefusedWhileTheQuestionHoldsTheRunAndWorksAfterIt) {
    for (const CCloseWay& way : kCloseWays) {
        SCOPED_TRACE(way.name);
        // Each way starts from a fresh installation, so every run has the same first switch.
        RemoveTree(m_install.programFolder + "\\KELO2");
        m_install.WriteFiles();
        CInstallRegistry::ClearRecord();
        auto run = Start();
        ASSERT_NE(run->Dialog(), nullptr);
        run->Click(IDC_SWITCH_BUTTON);
        auto box = run->WaitForOwned(kAppTitle);
        ASSERT_TRUE(box);
        ASSERT_EQ(box->text, kDemoQuestion);

        for (const CCloseWay& attempt : kCloseWays)
            PostMessageA(run->Dialog(), attempt.message, attempt.wParam, attempt.lParam);
        run->Flush();
        EXPECT_TRUE(run->IsRunning());
        EXPECT_TRUE(IsWindow(run->Dialog()));
        EXPECT_TRUE(IsWindow(box->hWnd)) << "the question is still waiting";

        ASSERT_TRUE(run->Answer(*box, IDNO));
        // Sent once, the moment the buttons are back: the run has ended by then.
        ASSERT_TRUE(WaitUntil([&] { return run->IsEnabled(IDC_SWITCH_BUTTON) || !run->IsRunning(); }, 30000, 1))
            << "waited 30 s for the buttons after the question";
        PostMessageA(run->Dialog(), way.message, way.wParam, way.lParam);
        EXPECT_EQ(run->WaitForExit(15000), 0u) << "one close right after the run did not end the program";
    }
}

// Each click goes out the moment its button is enabled, once: none may be refused, and the
// buttons come back as soon as the last box of a run is answered.
TEST_F(ProgramTest, FiftyCyclesWithEveryClickSentTheMomentItsButtonIsEnabled) {
    auto run = Start();
    ASSERT_NE(run->Dialog(), nullptr);
    std::vector<double> backAfterMs, boxGoneMs;
    const auto step = [&](int button, const std::string& text, int answer) {
        ASSERT_TRUE(WaitUntil([&] { return run->IsEnabled(button) || !run->IsRunning(); }, 30000, 1))
            << "waited 30 s for button " << button;
        run->Click(button);
        auto box = run->WaitForOwned(kAppTitle, 30000);
        ASSERT_TRUE(box) << "the click on " << button << " started no run";
        ASSERT_EQ(box->text, text);
        const double answered = NowMs();
        PostMessageA(box->hWnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box->hWnd, answer)));
        double gone = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (gone == 0 && !IsWindow(box->hWnd)) gone = NowMs();
                return run->IsEnabled(IDC_SWITCH_BUTTON) && run->IsEnabled(IDC_RESTORE_BUTTON);
            },
            30000, 1))
            << "waited 30 s for both buttons after box " << text;
        const double back = NowMs();
        backAfterMs.push_back(back - answered);
        boxGoneMs.push_back((gone == 0 ? back : gone) - answered);
    };
    for (int cycle = 0; cycle < 50; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_NO_FATAL_FAILURE(step(IDC_SWITCH_BUTTON, kDemoQuestion, IDNO));
        ASSERT_NO_FATAL_FAILURE(step(IDC_RESTORE_BUTTON, kText114, IDOK));
    }
    std::sort(backAfterMs.begin(), backAfterMs.end());
    std::sort(boxGoneMs.begin(), boxGoneMs.end());
    std::printf("[cycles] %zu runs; after the last box was answered: the box gone after median %.1f ms, max %.1f ms; "
                "both buttons back after median %.1f ms, max %.1f ms\n",
                backAfterMs.size(), boxGoneMs[boxGoneMs.size() / 2], boxGoneMs.back(),
                backAfterMs[backAfterMs.size() / 2], backAfterMs.back());
    EXPECT_EQ(Installed(16, "01001"), "new 0") << "the last run was a restore";
    EXPECT_EQ(CloseOnce(*run, WM_CLOSE), 0u);
}

TEST_F(ProgramTest, EnterOnTheFocusedSwitchButtonClicksIt) {
    auto run = Start();
    // The first control has the focus after start-up.
    PostMessageA(run->Control(IDC_SWITCH_BUTTON), WM_KEYDOWN, VK_RETURN, 0x001C0001);
    auto box = run->WaitForOwned(kAppTitle);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, kDemoQuestion);
    ASSERT_TRUE(run->Answer(*box, IDNO));
}

TEST_F(ProgramTest, TheSystemMenuCommandShowsTheAboutBoxOwnedByTheDialog) {
    auto run = Start();
    PostMessageA(run->Dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    auto about = run->WaitForOwned(kAboutTitle);
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->hasOk);
    EXPECT_FALSE(IsWindowEnabled(run->Dialog())) << "the About box is modal";
    ASSERT_TRUE(run->Answer(*about, IDOK));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(run->Dialog()) != FALSE; }));
    EXPECT_TRUE(run->IsRunning());
}

} // namespace
} // namespace tessival::test
