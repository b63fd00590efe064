// One run at a time for a program folder and an installation, with the real program: a second
// dialog shows the first and ends, an idle dialog holds up no script, a script waits for a run
// held elsewhere and then ends with its own code, a name kept by another program is not blamed on
// a run, and two dialogs and a script started together make one run at a time, with the backup
// whole.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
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

// A copy started while the dialog is open shows that dialog, from behind or minimised, and ends.
// The open dialog holds up no script: the script runs at once, and the dialog, idle all the while,
// offers the restore of the backup the script took and restores it.
TEST(SingleRun, ASecondDialogShowsTheFirstAndAnIdleDialogHoldsUpNoScript) {
    CToolSetup setup;
    CTool first(setup);
    ASSERT_TRUE(first.Started());
    EXPECT_FALSE(first.Run().IsEnabled(IDC_RESTORE_BUTTON)) << "no backup yet";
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

        const std::optional<DWORD> code = script.WaitForExit(kScriptEndMs);
        ASSERT_TRUE(code) << "the script did not end within " << kScriptEndMs << " ms";
        EXPECT_EQ(*code, 0u) << "the script's run, beside an idle dialog";
        EXPECT_LT(NowMs() - started, kCommandLineWaitMs - 1000.0) << "the script waited for the idle dialog";
        AllSwitchedFromOneBackup(setup);
    }
    // The user comes back to the window: it looks at the seat again.
    PostMessageA(first.Dialog(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(WaitUntil([&] { return first.Run().IsEnabled(IDC_RESTORE_BUTTON); }, 15000))
        << "the restore button stayed off within 15 s, with the script's backup there";
    EXPECT_EQ(first.RunToEnd(IDC_RESTORE_BUTTON), kText114) << "the dialog restores the script's switch";
    EXPECT_EQ(setup.NotRestored(), std::vector<std::string>{});
    EXPECT_TRUE(first.Close());
}

// The seat changed behind an idle window: the backup it offered to restore has gone since. The
// click looks again once it holds the locks, says so, touches nothing, and the button goes off.
TEST(SingleRun, AClickLooksAtTheSeatAgain) {
    CToolSetup setup;
    {
        CCommandLineRun script(setup.m_strExe, "/switch");
        ASSERT_EQ(script.WaitForExit(kScriptEndMs), std::optional<DWORD>(0));
    }
    CTool dialog(setup);
    ASSERT_TRUE(dialog.Started());
    ASSERT_TRUE(dialog.Run().IsEnabled(IDC_RESTORE_BUTTON));
    setup.RemoveBackup();
    EXPECT_EQ(dialog.RunToEnd(IDC_RESTORE_BUTTON), kText180);
    EXPECT_FALSE(dialog.Run().IsEnabled(IDC_RESTORE_BUTTON)) << "the button still offers a restore with no backup";
    const auto [switched, total] = setup.SwitchedCount();
    EXPECT_EQ(switched, total) << "the seat stays as the script left it";
    EXPECT_TRUE(dialog.Close());
}

// The lock held by another process (this test, as a run of the tool takes it): an idle dialog
// opens; its click waits a moment, then says that another run is working, touches nothing, and
// gives the buttons back; a script waits, and runs once the lock is let go.
TEST(SingleRun, ARunHeldElsewhereIsWaitedForOrNamed) {
    CToolSetup setup;
    CRunLock held(kRunLockSpace);
    ASSERT_TRUE(held.Acquire(RunLockNames(setup.m_strProgramFolder + "\\"), 0));
    {
        CTool dialog(setup);
        ASSERT_TRUE(dialog.Started()) << "an idle dialog opens while a run holds the installation";
        EXPECT_EQ(dialog.RunToEnd(IDC_SWITCH_BUTTON), kText221);
        EXPECT_FALSE(setup.BackupExists());
        EXPECT_FALSE(ReadBytes(setup.Log())) << "the log belongs to the run that holds the installation";
        EXPECT_TRUE(dialog.Close());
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

// A program that is not the tool keeps a lock's name, as any program of the machine can make
// "Global\Tessival.<kind>.<hash>". Where the tool's names live in its private namespace (Windows),
// that name stops no run. Where they cannot (Wine has no private namespaces), the runs wait as for
// a run, and then say that another program keeps the name, naming it, never another run of the
// tool: the dialog's click for each kind of name and object, and a script once.
TEST(SingleRun, ALockNameKeptByAnotherProgramIsNotBlamedOnARun) {
    CToolSetup setup;
    const std::vector<std::string> names = RunLockNames(setup.m_strProgramFolder + "\\");
    ASSERT_EQ(names.size(), 2u);
    bool privateNamespace = false;
    {
        CRunLock probe(kRunLockSpace);
        ASSERT_TRUE(probe.Acquire(names, 0));
        privateNamespace = probe.InPrivateNamespace();
    }
    std::printf("the tool's lock names are %s\n", privateNamespace ? "in its private namespace" : "Global names");
    struct CCase {
        const char* what;
        std::string name;
        bool mutex; // else an event of that name, which no mutex can open
    };
    const CCase cases[] = {
        {"the program folder's mutex", "Global\\Tessival." + names[0], true},
        {"the installation's mutex", "Global\\Tessival." + names[1], true},
        {"an event named as the program folder's mutex", "Global\\Tessival." + names[0], false},
    };
    {
        CTool dialog(setup);
        ASSERT_TRUE(dialog.Started());
        for (const CCase& c : cases) {
            SCOPED_TRACE(c.what);
            const CUniqueHandle squatter(c.mutex ? CreateMutexA(nullptr, TRUE, c.name.c_str())
                                                 : CreateEventA(nullptr, TRUE, FALSE, c.name.c_str()));
            ASSERT_TRUE(squatter) << "cannot make " << c.name;
            const std::string box = dialog.RunToEnd(IDC_SWITCH_BUTTON);
            if (privateNamespace) {
                EXPECT_EQ(box.rfind(kText119, 0), 0u) << box;
            } else {
                EXPECT_EQ(box, kText220Before + c.name + kText220After);
                EXPECT_FALSE(setup.BackupExists());
                EXPECT_FALSE(ReadBytes(setup.Log()));
            }
        }
        EXPECT_TRUE(dialog.Close());
    }
    const CUniqueHandle squatter(CreateMutexA(nullptr, TRUE, cases[0].name.c_str()));
    ASSERT_TRUE(squatter);
    const std::string output = setup.m_strProgramFolder + "\\..\\script-output.txt";
    const double started = NowMs();
    CCommandLineRun script(setup.m_strExe, "/switch", output);
    const std::optional<DWORD> code = script.WaitForExit(30000 + kScriptEndMs);
    ASSERT_TRUE(code) << "the script did not end within " << 30000 + kScriptEndMs << " ms";
    const std::string said = ReadBytes(output).value_or("");
    if (privateNamespace) {
        EXPECT_EQ(*code, 0u) << said;
        return;
    }
    EXPECT_EQ(*code, kAnotherRun);
    // The README's 30 s, not the program's constant: a raised constant must fail here.
    constexpr double kScriptWaitMs = 30000;
    const double waited = NowMs() - started;
    EXPECT_GE(waited, kScriptWaitMs - 1000.0) << "the script did not wait";
    EXPECT_LT(waited, kScriptWaitMs + 20000.0) << "the script waited past its 30 s";
    EXPECT_EQ(said.rfind(kText220Before + cases[0].name + kText220After + "\r\n", 0), 0u) << said;
    EXPECT_EQ(said.find(kText149), std::string::npos) << "a run of the tool is blamed: " << said;
    EXPECT_FALSE(ReadBytes(setup.Log()));
    EXPECT_FALSE(setup.BackupExists());
}

// Two program folders on one installation, and two spellings of one folder (letter case, a
// trailing separator), under one lock: the second taker, on another thread as in another
// process, finds it held. The installation named in another spelling by the registry is the same
// installation; a folder of its own on another installation is free.
TEST(SingleRun, OneFolderOrInstallationInAnySpellingIsOneLock) {
    CToolSetup setup;
    const std::string folder = setup.m_strProgramFolder;
    std::string lower = folder;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::string upper = folder;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    ASSERT_NE(lower, upper);
    const std::string otherFolder = folder + "-other\\";

    CRunLock held(kRunLockSpace);
    ASSERT_TRUE(held.Acquire(RunLockNames(folder + "\\"), 0));
    CRunLock heldDialog(kRunLockSpace);
    ASSERT_TRUE(heldDialog.Acquire(DialogLockNames(folder + "\\"), 0));
    // Taken on another thread: a thread that holds a mutex takes it again at once.
    const auto takenElsewhere = [](const std::vector<std::string>& names) {
        bool taken = false;
        std::thread([&] {
            CRunLock lock(kRunLockSpace);
            taken = lock.Acquire(names, 0);
        }).join();
        return taken;
    };
    struct CCase {
        const char* what;
        std::vector<std::string> names;
        bool free;
    };
    const CCase before[] = {
        {"the same folder without its separator", RunLockNames(folder), false},
        {"the same folder in lower case", RunLockNames(lower + "\\"), false},
        {"the same folder in upper case, no separator", RunLockNames(upper), false},
        {"another folder on the same installation", RunLockNames(otherFolder), false},
        {"the dialog of the same folder in lower case", DialogLockNames(lower), false},
        {"the dialog of another folder", DialogLockNames(otherFolder), true},
    };
    for (const CCase& c : before) EXPECT_EQ(takenElsewhere(c.names), c.free) << c.what;

    // The registry names the same Drawing folder in another spelling: still one installation.
    std::string drawing = setup.m_strDrawingFolder;
    for (char& c : drawing) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    setup.Registry().SetDrawing(setup.m_strVersion, drawing + "\\");
    EXPECT_FALSE(takenElsewhere(RunLockNames(otherFolder))) << "the Drawing folder in upper case, with a separator";
    // Another installation: the other folder's tool is free to run there.
    setup.Registry().SetDrawing(setup.m_strVersion, setup.m_strDrawingFolder + "-other");
    EXPECT_TRUE(takenElsewhere(RunLockNames(otherFolder))) << "another folder on another installation";
    EXPECT_FALSE(takenElsewhere(RunLockNames(lower))) << "the same folder on another installation";
}

// Two dialogs and a script at the same moment, before any backup: one dialog opens and the other
// shows it and ends; the script runs beside the idle dialog. The dialog's click, while the script
// works, says so and touches nothing; after it, it switches from the script's backup. One backup,
// no raw error text.
TEST(SingleRun, TwoDialogsAndAScriptStartedTogetherMakeOneRunAtATime) {
    // Enough rows that the script's run lasts well beyond the moments the three take to start.
    CSetupOptions many;
    many.rows = 400;
    CToolSetup setup(many);
    CCommandLineRun dialogA(setup.m_strExe, "");
    CCommandLineRun script(setup.m_strExe, "/switch");
    CCommandLineRun dialogB(setup.m_strExe, "");
    const CCommandLineRun* dialogs[] = {&dialogA, &dialogB};

    std::vector<std::string> boxes; // every box's text, once, and the clicks
    HWND winner = nullptr;          // the dialog that opened
    bool answered = false;          // the box of the winner's click
    const double giveUp = NowMs() + 2 * kScriptEndMs;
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
                answered = true;
                WaitUntil([&] { return !IsWindowVisible(window.hWnd); }, 5000);
            }
        }
        if (winner && !answered && IsWindowEnabled(GetDlgItem(winner, IDC_SWITCH_BUTTON)) &&
            std::find(boxes.begin(), boxes.end(), "(clicked)") == boxes.end()) {
            PostMessageA(GetDlgItem(winner, IDC_SWITCH_BUTTON), BM_CLICK, 0, 0);
            boxes.push_back("(clicked)");
        }
        // A click refused while the script worked is made again once it has ended.
        if (winner && answered && boxes.back() == kText221 && !script.IsRunning() &&
            IsWindowEnabled(GetDlgItem(winner, IDC_SWITCH_BUTTON))) {
            PostMessageA(GetDlgItem(winner, IDC_SWITCH_BUTTON), BM_CLICK, 0, 0);
            boxes.push_back("(clicked again)");
            answered = false;
        }
        if (winner && answered && boxes.back().rfind(kText119, 0) == 0 && !script.IsRunning() && IsWindow(winner) &&
            IsWindowEnabled(GetDlgItem(winner, IDC_SWITCH_BUTTON)))
            PostMessageA(winner, WM_CLOSE, 0, 0);
        Sleep(50);
    }
    ASSERT_FALSE(script.IsRunning() || dialogA.IsRunning() || dialogB.IsRunning())
        << "the three did not end within " << 2 * kScriptEndMs << " ms";

    const std::optional<DWORD> scriptCode = script.WaitForExit(0);
    const std::optional<DWORD> codeA = dialogA.WaitForExit(0), codeB = dialogB.WaitForExit(0);
    ASSERT_TRUE(scriptCode && codeA && codeB);
    ASSERT_NE(winner, nullptr) << "no dialog opened";
    EXPECT_EQ(*scriptCode, 0u) << "the script runs beside an idle dialog";
    EXPECT_EQ(*codeA + *codeB, 0u) << "both dialogs end with 0";
    // The click came while the script worked, or after it: the log of the test says which.
    const std::vector<std::string> whileScript = {"(clicked)", kText221, "(clicked again)", kText119};
    const std::vector<std::string> afterScript = {"(clicked)", kText119};
    std::printf("the dialog's first click came %s the script's run\n", boxes == whileScript ? "during" : "after");
    EXPECT_TRUE(boxes == whileScript || boxes == afterScript) << testing::PrintToString(boxes);
    AllSwitchedFromOneBackup(setup);
    const std::string log = ReadBytes(setup.Log()).value_or("");
    EXPECT_EQ(log.find("エラー"), std::string::npos) << log;
    EXPECT_EQ(log.find(".partial"), std::string::npos) << log;
}

} // namespace
} // namespace tessival::test
