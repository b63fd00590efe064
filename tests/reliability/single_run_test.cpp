// One run at a time for a program folder and an installation, with the real program: a second
// dialog shows the first and ends, a script waits for a run held elsewhere and then ends with its
// own code, and two dialogs and a script started together make one run, with the backup whole.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"
#include "resource.h"
#include "runs/run_guard.h"
#include "support/clock.h"
#include "win/run_lock.h"

namespace tessival::test {
namespace {

constexpr DWORD kAnotherRun = 0xA0 | 0x02; // the stop, and nothing written
constexpr DWORD kScriptEndMs = 90000;      // what a script may take beyond its own wait
constexpr DWORD kFirstDialogLookMs = 5000; // how long a second start looks for the first dialog

struct CWindow {
    HWND hWnd = nullptr;
    bool dialog = false; // the main dialog, else a message box
    std::string text;    // a box's text
};

std::string BoxText(HWND box) {
    HWND text = GetDlgItem(box, 0xFFFF);
    return text ? WindowText(text) : "";
}

struct CFindWindows {
    DWORD processId;
    std::vector<CWindow> found;
};

BOOL CALLBACK ConsiderWindow(HWND hWnd, LPARAM lParam) {
    auto& find = *reinterpret_cast<CFindWindows*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(hWnd, &owner);
    if (owner != find.processId || !IsWindowVisible(hWnd) || WindowText(hWnd) != kAppTitle) return TRUE;
    const bool dialog = GetDlgItem(hWnd, IDC_SWITCH_BUTTON) != nullptr;
    find.found.push_back({hWnd, dialog, dialog ? "" : BoxText(hWnd)});
    return TRUE;
}

// The visible windows of the program's process with its caption: its dialog and its boxes.
std::vector<CWindow> ToolWindows(DWORD processId) {
    CFindWindows find{processId, {}};
    EnumWindows(ConsiderWindow, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

void Press(HWND box, int button) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
}

void AllSwitchedFromOneBackup(const CToolSetup& s) {
    const auto [switched, total] = s.SwitchedCount();
    EXPECT_EQ(switched, total);
    EXPECT_EQ(s.LostOriginals(), std::vector<std::string>{});
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ReadBackupFolder(s.BackupFolder(i == 0 ? 16 : 24)), s.m_originals[i]);
    EXPECT_EQ(GetFileAttributesA((s.BackupFolder(16) + ".partial").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A copy started while the dialog is open shows that dialog, from behind or minimised, and ends;
// a script waits its time for the dialog and ends with 162, having read and written nothing.
TEST(SingleRun, ASecondDialogShowsTheFirstAndAScriptWaitsForIt) {
    CToolSetup setup;
    CTool first(setup);
    ASSERT_TRUE(first.Started());
    // As the user would, through the window menu: another process's ShowWindow does not reach it.
    // Asked again every 2 s, for 20 s: on a loaded machine a dialog just shown may not have taken
    // the first request.
    bool minimised = false;
    for (int i = 0; i < 10 && !minimised; ++i) {
        PostMessageA(first.Dialog(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        minimised = WaitUntil([&] { return IsIconic(first.Dialog()) != FALSE; }, 2000);
    }
    ASSERT_TRUE(minimised) << "the dialog did not minimise within 20 s";
    {
        const double started = NowMs();
        CCommandLineRun script(setup.m_strExe, "/switch");
        CCommandLineRun second(setup.m_strExe, "");
        std::vector<std::string> seen;
        const std::optional<DWORD> secondCode = second.WaitForExit(30000, &seen);
        ASSERT_TRUE(secondCode) << "the second dialog did not end within 30 s";
        EXPECT_EQ(*secondCode, 0u);
        EXPECT_EQ(seen, std::vector<std::string>{}) << "the second start shows no window of its own";
        EXPECT_FALSE(IsIconic(first.Dialog())) << "the first dialog was not restored";
        EXPECT_EQ(GetForegroundWindow(), first.Dialog()) << "the first dialog is not in front";

        // A script waits 30 s for the other run, then gives up.
        constexpr DWORD kScriptWaitMs = 30000;
        const std::optional<DWORD> code = script.WaitForExit(kScriptWaitMs + kScriptEndMs);
        ASSERT_TRUE(code) << "the script did not end within " << kScriptWaitMs + kScriptEndMs << " ms";
        EXPECT_EQ(*code, kAnotherRun);
        const double waited = NowMs() - started;
        EXPECT_GE(waited, kScriptWaitMs - 1000.0) << "the script did not wait";
        EXPECT_LT(waited, kScriptWaitMs + 20000.0) << "the script waited past its 30 s";
        EXPECT_FALSE(ReadBytes(setup.Log())) << "the log belongs to the run that holds the installation";
        EXPECT_FALSE(setup.BackupExists());
        EXPECT_EQ(setup.NotRestored(), std::vector<std::string>{});
    }
    EXPECT_EQ(first.RunToEnd(IDC_SWITCH_BUTTON), kText119) << "the first dialog still works";
    EXPECT_TRUE(first.Close());
    AllSwitchedFromOneBackup(setup);
}

// The lock held by another process (this test, with the names every run takes): a dialog has no
// window to show, so it says so in a box and ends; a script waits, and runs once it is let go.
TEST(SingleRun, ARunHeldElsewhereIsWaitedForOrNamed) {
    CToolSetup setup;
    CRunLock held;
    ASSERT_TRUE(held.Acquire(RunLockNames(setup.m_strProgramFolder + "\\"), 0));
    {
        CCommandLineRun dialog(setup.m_strExe, "");
        HWND box = dialog.WaitForBox(kFirstDialogLookMs + 30000);
        ASSERT_NE(box, nullptr) << "no box within " << kFirstDialogLookMs + 30000 << " ms";
        EXPECT_EQ(BoxText(box), kText149);
        EXPECT_EQ(dialog.VisibleWindows().size(), 1u) << "the box is the only window";
        Press(box, IDOK);
        EXPECT_EQ(dialog.WaitForExit(15000), std::optional<DWORD>(kAnotherRun));
    }
    {
        CCommandLineRun script(setup.m_strExe, "/switch");
        Sleep(3000);
        EXPECT_TRUE(script.IsRunning()) << "the script did not wait for the lock";
        EXPECT_FALSE(ReadBytes(setup.Log()));
        held.Release();
        EXPECT_EQ(script.WaitForExit(kScriptEndMs), std::optional<DWORD>(0)) << "the script's run once let go";
    }
    AllSwitchedFromOneBackup(setup);
}

// Two dialogs and a script at the same moment, before any backup: whichever takes the lock runs,
// the others end with their box or by showing the winner; one switch, no raw error text.
TEST(SingleRun, TwoDialogsAndAScriptStartedTogetherMakeOneRun) {
    // Enough rows that the script's run lasts well beyond the moments the three take to start.
    CSetupOptions many;
    many.rows = 400;
    CToolSetup setup(many);
    CCommandLineRun dialogA(setup.m_strExe, "");
    CCommandLineRun script(setup.m_strExe, "/switch");
    CCommandLineRun dialogB(setup.m_strExe, "");
    const CCommandLineRun* dialogs[] = {&dialogA, &dialogB};

    std::vector<std::string> boxes; // every box's text, once
    HWND winner = nullptr;          // the dialog that holds the installation
    bool switched = false;
    const double giveUp = NowMs() + kCommandLineWaitMs + 2 * kScriptEndMs;
    while ((script.IsRunning() || dialogA.IsRunning() || dialogB.IsRunning()) && NowMs() < giveUp) {
        for (const CCommandLineRun* dialog : dialogs) {
            if (!dialog->IsRunning()) continue;
            for (const CWindow& window : ToolWindows(dialog->ProcessId())) {
                if (window.dialog) {
                    winner = window.hWnd;
                    continue;
                }
                boxes.push_back(window.text);
                // The question at the run's end is answered No; the others have an OK button.
                Press(window.hWnd, window.text.rfind(kText119, 0) == 0 ? IDNO : IDOK);
                if (window.text.rfind(kText119, 0) == 0) switched = true;
                WaitUntil([&] { return !IsWindowVisible(window.hWnd); }, 5000);
            }
        }
        if (winner && !switched && IsWindowEnabled(GetDlgItem(winner, IDC_SWITCH_BUTTON)) &&
            std::find(boxes.begin(), boxes.end(), "(clicked)") == boxes.end()) {
            PostMessageA(GetDlgItem(winner, IDC_SWITCH_BUTTON), BM_CLICK, 0, 0);
            boxes.push_back("(clicked)");
        }
        // The winning dialog stays open until the script has given up on it.
        if (winner && switched && !script.IsRunning() && IsWindow(winner)) PostMessageA(winner, WM_CLOSE, 0, 0);
        Sleep(50);
    }
    ASSERT_FALSE(script.IsRunning() || dialogA.IsRunning() || dialogB.IsRunning())
        << "the three did not end within " << kCommandLineWaitMs + 2 * kScriptEndMs << " ms";

    const std::optional<DWORD> scriptCode = script.WaitForExit(0);
    const std::optional<DWORD> codeA = dialogA.WaitForExit(0), codeB = dialogB.WaitForExit(0);
    ASSERT_TRUE(scriptCode && codeA && codeB);
    std::vector<std::string> expectedBoxes;
    // Either may win; the log of the test says which did.
    std::printf("the run was %s's\n", winner ? "a dialog" : "the script");
    if (winner) {
        // A dialog ran: the other showed it and ended, the script gave up.
        EXPECT_EQ(*scriptCode, kAnotherRun);
        EXPECT_EQ(*codeA + *codeB, 0u) << "both dialogs end with 0";
        expectedBoxes = {"(clicked)", kText119};
    } else {
        // The script ran: each dialog named it in a box and ended.
        EXPECT_EQ(*scriptCode, 0u);
        EXPECT_EQ(*codeA, kAnotherRun);
        EXPECT_EQ(*codeB, kAnotherRun);
        expectedBoxes = {kText149, kText149};
    }
    EXPECT_EQ(boxes, expectedBoxes);
    AllSwitchedFromOneBackup(setup);
    const std::string log = ReadBytes(setup.Log()).value_or("");
    EXPECT_EQ(log.find("エラー"), std::string::npos) << log;
    EXPECT_EQ(log.find(".partial"), std::string::npos) << log;
}

} // namespace
} // namespace tessival::test
