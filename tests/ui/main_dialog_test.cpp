// The main dialog in this process, on a temporary program folder: what its initialisation sets
// up, and how the view's calls from another thread reach the window.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "resource.h"
#include "runs/messages.h"
#include "support/test_folder.h"
#include "ui/main_dialog.h"

namespace tessival::test {
namespace {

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
        owner = GetMessageOwner();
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
    EXPECT_EQ(font.lfHeight, -(GetDeviceCaps(screen, LOGPIXELSY) * 150 / 720));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    // The dialog owns the font: it outlives the window and goes with the dialog.
    EXPECT_EQ(GetObjectType(switchFont), static_cast<DWORD>(OBJ_FONT));
    dlg.reset();
    EXPECT_EQ(GetObjectType(switchFont), 0u);

    EXPECT_TRUE(switchEnabled);
    EXPECT_FALSE(restoreEnabled) << "no backup in a fresh program folder";
    EXPECT_EQ(status, "");
    EXPECT_EQ(owner, seen) << "message boxes are owned by the dialog";
    EXPECT_EQ(GetMessageOwner(), nullptr) << "and by nothing once it is gone";
    EXPECT_TRUE(GetFileAttributesA((m_folder / "KELO2").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(MainDialogTest, ViewCallsFromAnotherThreadAreDoneWhenTheyReturn) {
    CIconSwitchDlg dlg(m_folder.Dir());
    std::string status;
    bool switchEnabled = true, restoreEnabled = false;
    LRESULT upper = 0, pos = 0;

    RunWith(dlg, [&](HWND hWnd) {
        IRunView& view = dlg;
        view.SetStatusText("KELOアイコンに切り替えています。");
        char text[128] = {};
        GetDlgItemTextA(hWnd, IDC_STATUS_TEXT, text, sizeof text);
        status = text;

        view.EnableButton(IDC_SWITCH_BUTTON, false);
        switchEnabled = IsWindowEnabled(GetDlgItem(hWnd, IDC_SWITCH_BUTTON));
        view.EnableButton(IDC_RESTORE_BUTTON, true);
        restoreEnabled = IsWindowEnabled(GetDlgItem(hWnd, IDC_RESTORE_BUTTON));

        // The full count, not its low 16 bits (80 000 would otherwise become 14 464).
        view.Progress().SetRange(80000);
        view.Progress().SetPos(5);
        view.Progress().Tick();
        view.Progress().Tick();
        HWND bar = GetDlgItem(hWnd, IDC_PROGRESS);
        upper = SendMessageA(bar, PBM_GETRANGE, FALSE, 0);
        pos = SendMessageA(bar, PBM_GETPOS, 0, 0);
    });

    EXPECT_EQ(status, "KELOアイコンに切り替えています。");
    EXPECT_FALSE(switchEnabled);
    EXPECT_TRUE(restoreEnabled);
    EXPECT_EQ(upper, 80000);
    EXPECT_EQ(pos, 7);
}

} // namespace
} // namespace tessival::test
