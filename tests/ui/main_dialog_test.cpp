// The main dialog in this process, on a temporary program folder: what its initialisation sets
// up, and how the view's calls from another thread reach the window.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "resource.h"
#include "runs/messages.h"
#include "support/clock.h"
#include "support/test_folder.h"
#include "support/texts.h"
#include "ui/main_dialog.h"
#include "ui/win_app.h"

namespace tessival::test {
namespace {

// The application object of this process, as the program has one: it names the main window.
class CTestApp : public CWinAppBase {
public:
    BOOL InitInstance() override { return FALSE; }
};

BOOL CALLBACK FindMessageBoxProc(HWND hWnd, LPARAM lParam) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hWnd, &pid);
    char caption[128] = {};
    GetWindowTextA(hWnd, caption, sizeof caption);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(hWnd) || std::string(caption) != kAppTitle ||
        !GetDlgItem(hWnd, IDOK))
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

// A visible message box of this process with the program's caption, or NULL.
HWND FindMessageBox() {
    HWND found = nullptr;
    EnumWindows(FindMessageBoxProc, reinterpret_cast<LPARAM>(&found));
    return found;
}

class MainDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
    }

    // Runs the dialog modally on this thread while probe runs on another one with the dialog's
    // window; then closes it. Returns the dialog's result.
    INT_PTR RunWith(CIconSwitchDlg& dlg, const std::function<void(HWND)>& probe) {
        std::thread driver([&] {
            // The handle is known from WM_INITDIALOG on; the dialog is shown once that is done.
            HWND hWnd = nullptr;
            for (int i = 0; i < 1000 && !((hWnd = dlg.GetSafeHwnd()) && IsWindowVisible(hWnd)); ++i) Sleep(10);
            if (hWnd) {
                SendMessageA(hWnd, WM_NULL, 0, 0);
                probe(hWnd);
                PostMessageA(hWnd, WM_CLOSE, 0, 0);
            }
        });
        const INT_PTR result = dlg.DoModal();
        driver.join();
        return result;
    }

    CTestFolder m_folder{"ui"};
};

std::string MenuText(HMENU menu, int position) {
    char text[256] = {};
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST_F(MainDialogTest, InitialisationSetsMenuIconsButtonFontAndControls) {
    auto dlg = std::make_unique<CIconSwitchDlg>(m_folder.Dir());
    HWND seen = nullptr;
    int items = 0;
    UINT lastId = 0, separatorState = 0;
    std::string lastText, status = "(unread)";
    HICON bigIcon = nullptr, smallIcon = nullptr, dragIcon = nullptr;
    HFONT switchFont = nullptr, restoreFont = nullptr, statusFont = nullptr;
    LOGFONTA font{};
    bool switchEnabled = false, restoreEnabled = true;
    HWND owner = nullptr;
    CTestApp app;
    app.m_pMainWnd = dlg.get();

    const INT_PTR result = RunWith(*dlg, [&](HWND hWnd) {
        seen = hWnd;
        // The system menu can be read from within the process only.
        HMENU menu = GetSystemMenu(hWnd, FALSE);
        items = GetMenuItemCount(menu);
        lastId = GetMenuItemID(menu, items - 1);
        lastText = MenuText(menu, items - 1);
        separatorState = GetMenuState(menu, items - 2, MF_BYPOSITION);
        bigIcon = reinterpret_cast<HICON>(SendMessageA(hWnd, WM_GETICON, ICON_BIG, 0));
        smallIcon = reinterpret_cast<HICON>(SendMessageA(hWnd, WM_GETICON, ICON_SMALL, 0));
        dragIcon = reinterpret_cast<HICON>(SendMessageA(hWnd, WM_QUERYDRAGICON, 0, 0));
        switchFont = reinterpret_cast<HFONT>(SendDlgItemMessageA(hWnd, IDC_SWITCH_BUTTON, WM_GETFONT, 0, 0));
        restoreFont = reinterpret_cast<HFONT>(SendDlgItemMessageA(hWnd, IDC_RESTORE_BUTTON, WM_GETFONT, 0, 0));
        statusFont = reinterpret_cast<HFONT>(SendDlgItemMessageA(hWnd, IDC_STATUS_TEXT, WM_GETFONT, 0, 0));
        GetObjectA(switchFont, sizeof font, &font);
        switchEnabled = IsWindowEnabled(GetDlgItem(hWnd, IDC_SWITCH_BUTTON));
        restoreEnabled = IsWindowEnabled(GetDlgItem(hWnd, IDC_RESTORE_BUTTON));
        char text[64] = "(unread)";
        GetDlgItemTextA(hWnd, IDC_STATUS_TEXT, text, sizeof text);
        status = text;
        // A box of the runs, shown from another thread as the worker shows it.
        std::thread worker([&] { static_cast<IRunView&>(*dlg).ShowMessage(IDS_RESTORE_DONE, MB_ICONASTERISK); });
        HWND box = nullptr;
        WaitUntil([&] { return (box = FindMessageBox()) != nullptr; }, 10000);
        if (box) {
            owner = GetWindow(box, GW_OWNER);
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        worker.join();
    });

    EXPECT_EQ(result, IDCANCEL);
    ASSERT_NE(seen, nullptr);
    // A separator, then the About item, at the end of the system menu.
    ASSERT_GE(items, 2);
    EXPECT_EQ(lastId, static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(lastText, LoadText(IDS_ABOUTBOX));
    EXPECT_TRUE(separatorState & MF_SEPARATOR);

    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(bigIcon, icon);
    EXPECT_EQ(smallIcon, icon);
    EXPECT_EQ(dragIcon, icon);

    // 15 points on this screen, one font for both buttons; the rest keep the template's font.
    ASSERT_NE(switchFont, nullptr);
    EXPECT_EQ(restoreFont, switchFont);
    EXPECT_NE(statusFont, switchFont);
    EXPECT_STREQ(font.lfFaceName, "ＭＳ Ｐゴシック");
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const std::map<int, LONG> kHeightAt = {{96, -20}, {120, -25}, {144, -30}, {192, -40}};
    ASSERT_TRUE(kHeightAt.count(dpi)) << "the screen runs at " << dpi << " DPI";
    EXPECT_EQ(font.lfHeight, kHeightAt.at(dpi));
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    // The dialog owns the font: it outlives the window and goes with the dialog.
    EXPECT_EQ(GetObjectType(switchFont), static_cast<DWORD>(OBJ_FONT));
    dlg.reset();
    EXPECT_EQ(GetObjectType(switchFont), 0u);

    EXPECT_TRUE(switchEnabled);
    EXPECT_FALSE(restoreEnabled) << "no backup in a fresh program folder";
    EXPECT_EQ(status, "");
    EXPECT_EQ(owner, seen) << "message boxes are owned by the dialog";
    EXPECT_TRUE(GetFileAttributesA((m_folder / "KELO2").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(MainDialogTest, ViewCallsFromAnotherThreadAreDoneWhenTheyReturn) {
    CIconSwitchDlg dlg(m_folder.Dir());
    std::string status;
    bool switchEnabled = true, restoreEnabled = true, backAgain = false;
    std::string emptied = "(unread)";
    LRESULT upper = 0, pos = 0;

    RunWith(dlg, [&](HWND hWnd) {
        IRunView& view = dlg;
        const auto statusText = [&] {
            char text[128] = {};
            GetDlgItemTextA(hWnd, IDC_STATUS_TEXT, text, sizeof text);
            return std::string(text);
        };
        view.SetStatus(IDS_SWITCH_RUNNING);
        status = statusText();
        view.SetStatus(0);
        emptied = statusText();

        view.OnRunStarted();
        switchEnabled = IsWindowEnabled(GetDlgItem(hWnd, IDC_SWITCH_BUTTON));
        restoreEnabled = IsWindowEnabled(GetDlgItem(hWnd, IDC_RESTORE_BUTTON));
        // Posted: the buttons come back once the window's thread has handled it.
        view.OnRunEnded(true);
        backAgain = WaitUntil(
            [&] {
                return IsWindowEnabled(GetDlgItem(hWnd, IDC_SWITCH_BUTTON)) &&
                       IsWindowEnabled(GetDlgItem(hWnd, IDC_RESTORE_BUTTON));
            },
            10000);

        // The full count, not its low 16 bits (80 000 would otherwise become 14 464).
        view.Progress().SetRange(80000);
        view.Progress().SetPos(5);
        view.Progress().Tick();
        view.Progress().Tick();
        HWND bar = GetDlgItem(hWnd, IDC_PROGRESS);
        upper = SendMessageA(bar, PBM_GETRANGE, FALSE, 0);
        pos = SendMessageA(bar, PBM_GETPOS, 0, 0);
    });

    EXPECT_EQ(status, kText111);
    EXPECT_EQ(emptied, "");
    EXPECT_FALSE(switchEnabled);
    EXPECT_FALSE(restoreEnabled);
    EXPECT_TRUE(backAgain) << "waited 10 s for both buttons after the run ended with a backup";
    EXPECT_EQ(upper, 80000);
    EXPECT_EQ(pos, 7);
}

} // namespace
} // namespace tessival::test
