// Finding the other copy's dialog by its class and caption, in another process.
#include "ui/first_dialog.h"

#include <string>

#include "resource.h"
#include "runs/messages.h"

namespace tessival {

namespace {

constexpr DWORD kLookEveryMs = 100;

struct CSearch {
    std::string m_strTitle;
    HWND m_hFound = nullptr;
};

BOOL CALLBACK ConsiderWindow(HWND hWnd, LPARAM lParam) {
    auto& search = *reinterpret_cast<CSearch*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(hWnd, &processId);
    if (processId == GetCurrentProcessId() || !IsWindowVisible(hWnd)) return TRUE;
    char className[16] = {};
    GetClassNameA(hWnd, className, sizeof className);
    if (std::string(className) != "#32770") return TRUE;
    // A box of the tool has the same caption; the dialog is the one with the switch button.
    if (GetDlgItem(hWnd, IDC_SWITCH_BUTTON) == nullptr) return TRUE;
    std::string title(search.m_strTitle.size() + 2, '\0');
    title.resize(static_cast<std::size_t>(GetWindowTextA(hWnd, title.data(), static_cast<int>(title.size()))));
    if (title != search.m_strTitle) return TRUE;
    search.m_hFound = hWnd;
    return FALSE;
}

} // namespace

bool BringFirstDialogForward(DWORD waitMs) {
    CSearch search;
    search.m_strTitle = LoadText(IDS_APP_TITLE);
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    for (;;) {
        EnumWindows(ConsiderWindow, reinterpret_cast<LPARAM>(&search));
        if (search.m_hFound) break;
        if (GetTickCount64() >= deadline) return false;
        Sleep(kLookEveryMs);
    }
    const HWND dialog = search.m_hFound;
    if (IsIconic(dialog)) ShowWindow(dialog, SW_RESTORE);
    // While a box of the run is up, the box is what the user must answer.
    SetForegroundWindow(GetLastActivePopup(dialog));
    return true;
}

} // namespace tessival
