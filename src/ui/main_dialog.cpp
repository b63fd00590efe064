// The main dialog.
#include "ui/main_dialog.h"

#include <utility>

#include "files/registry_record.h"
#include "resource.h"
#include "runs/exit_codes.h"
#include "runs/messages.h"
#include "runs/run_guard.h"
#include "ui/about_dialog.h"
#include "ui/message_box.h"

namespace tessival {

namespace {
constexpr char kButtonFontFace[] = "ＭＳ Ｐゴシック";
constexpr int kButtonFontTenths = 150;
} // namespace

CIconSwitchDlg::CIconSwitchDlg(std::string programFolder)
    : CDialogBase(IDD_ICONSWITCH_DIALOG), m_work(std::move(programFolder), m_progress), m_runner(m_work, *this),
      m_runLock(kRunLockSpace), m_hIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))) {
    m_runner.SetGate(this);
}

CIconSwitchDlg::~CIconSwitchDlg() = default;

INT_PTR CIconSwitchDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        return OnSysCommand(static_cast<UINT>(wParam), lParam);
    case WM_PAINT:
        return OnPaint();
    case WM_QUERYDRAGICON:
        // One of the messages whose handler result the dialog procedure returns directly.
        return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    case WM_CLOSE:
        OnClose();
        return TRUE;
    case WM_APP_SET_STATUS:
        SetItemText(IDC_STATUS_TEXT, wParam ? LoadText(static_cast<UINT>(wParam)).c_str() : "");
        return TRUE;
    case WM_APP_RUN_ENDED:
        OnRunEndedMessage(wParam != 0);
        return TRUE;
    case WM_ACTIVATE:
        // A script may have taken or adopted a backup while the window stood idle behind others.
        if (LOWORD(wParam) != WA_INACTIVE && !m_runner.IsRunActive())
            EnableItem(IDC_RESTORE_BUTTON, UsableBackupExists(m_work));
        return FALSE;
    }
    return CDialogBase::OnMessage(message, wParam, lParam);
}

BOOL CIconSwitchDlg::OnInitDialog() {
    CDialogBase::OnInitDialog();
    m_progress.Attach(GetDlgItem(IDC_PROGRESS));

    if (HMENU systemMenu = GetSystemMenu(m_hWnd, FALSE)) {
        const std::string about = LoadText(IDS_ABOUTBOX);
        if (!about.empty()) {
            AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
    }

    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // Made here when missing, and taken away again at the end when nothing was put in it.
    m_bMadeKelo2 = !PathExists(Kelo2FolderOf(m_work.m_strProgramFolder));
    m_work.LocateSets();

    m_buttonFont.reset(CreatePointFont(kButtonFontTenths, kButtonFontFace));
    for (int id : {IDC_SWITCH_BUTTON, IDC_RESTORE_BUTTON})
        SendDlgItemMessageA(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(m_buttonFont.get()), TRUE);

    // A backup that the record names elsewhere counts: a restore takes it as its first step.
    EnableItem(IDC_RESTORE_BUTTON, UsableBackupExists(m_work));
    SetItemText(IDC_STATUS_TEXT, "");
    return TRUE;
}

BOOL CIconSwitchDlg::OnSysCommand(UINT nID, LPARAM) {
    if ((nID & 0xFFF0) != IDM_ABOUTBOX) return FALSE;
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
    return TRUE;
}

BOOL CIconSwitchDlg::OnPaint() {
    if (!IsIconic(m_hWnd)) return FALSE;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    // Signed division truncating toward zero, as the minimised client area may be smaller than
    // the icon.
    const int x = (static_cast<int>(client.right - client.left) - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (static_cast<int>(client.bottom - client.top) - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hWnd, &ps);
    return TRUE;
}

BOOL CIconSwitchDlg::OnButtonClicked(int id) {
    switch (id) {
    case IDC_SWITCH_BUTTON:
        OnSwitchClicked();
        return TRUE;
    case IDC_RESTORE_BUTTON:
        OnRestoreClicked();
        return TRUE;
    default:
        return FALSE;
    }
}

void CIconSwitchDlg::OnClose() {
    EndUnlessRunning(IDCANCEL);
}

// With no default button, Enter reaches here only while no push button has the focus; a
// focused button takes Enter as its own click.
void CIconSwitchDlg::OnOK() {
    EndUnlessRunning(IDOK);
}

void CIconSwitchDlg::OnCancel() {
    EndUnlessRunning(IDCANCEL);
}

void CIconSwitchDlg::EndUnlessRunning(INT_PTR result) {
    // The worker shares the records, run lines and sets without locks: they must outlive it.
    if (m_runner.IsRunActive()) return;
    m_work.m_records.clear();
    // Only an empty folder goes; one with a backup in it stays.
    if (m_bMadeKelo2) RemoveDirectoryA(Kelo2FolderOf(m_work.m_strProgramFolder).c_str());
    EndDialog(result);
}

void CIconSwitchDlg::OnSwitchClicked() {
    m_runner.OnSwitchClicked();
    NoteRunStoppedAtClick();
}

void CIconSwitchDlg::OnRestoreClicked() {
    m_runner.OnRestoreClicked();
    NoteRunStoppedAtClick();
}

void CIconSwitchDlg::NoteRunStoppedAtClick() {
    // A click that started a worker is noted when the run ends; one refused mid-run changed nothing.
    if (m_runner.IsRunActive() || m_runner.LastOutcome().m_nResult == 0) return;
    const UINT result = m_runner.LastOutcome().m_nResult;
    if (result == IDS_MAP_READ_FAILED || result == IDS_FOLDER_NAME_UNUSABLE)
        NoteDialogRun(m_work, m_runner.LastOutcome(), m_runner.LastStopText());
}

void CIconSwitchDlg::OnRunEndedMessage(bool backupExists) {
    // The worker posted this as its last act, so the wait is for its return alone.
    m_runner.WaitForWorker();
    NoteDialogRun(m_work, m_runner.LastOutcome(), m_runner.LastStopText());
    EnableItem(IDC_SWITCH_BUTTON, true);
    EnableItem(IDC_RESTORE_BUTTON, backupExists);
}

bool CIconSwitchDlg::Enter(std::string& refusal) {
    if (!m_runLock.Acquire(RunLockNames(m_work.m_strProgramFolder), kDialogRunWaitMs)) {
        refusal = LockHeldText(m_runLock, IDS_ANOTHER_RUN_CLICK);
        return false;
    }
    // The registry's values as they are now, none kept from when the window opened: a script or
    // an update of KELOⅡ may have changed them.
    for (CIconSet* set : {&m_work.m_oldLookSet, &m_work.m_installedSet, &m_work.m_backupSet}) *set = CIconSet();
    m_work.LocateSets();
    return true;
}

void CIconSwitchDlg::Leave() {
    m_runLock.Release();
}

void CIconSwitchDlg::OnRunStarted() {
    EnableItem(IDC_SWITCH_BUTTON, false);
    EnableItem(IDC_RESTORE_BUTTON, false);
}

void CIconSwitchDlg::SetStatus(UINT id) {
    SendMessageA(m_hWnd, WM_APP_SET_STATUS, id, 0);
}

int CIconSwitchDlg::ShowMessage(UINT id, UINT style) {
    return ::tessival::ShowMessage(id, style);
}

int CIconSwitchDlg::ShowMessageText(const std::string& text, UINT style) {
    return ::tessival::ShowMessage(text, LoadText(IDS_APP_TITLE), style);
}

void CIconSwitchDlg::OnRunEnded(bool backupExists) {
    PostMessageA(m_hWnd, WM_APP_RUN_ENDED, backupExists ? 1 : 0, 0);
}

} // namespace tessival
