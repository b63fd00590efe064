// Driving the real program through its windows.
#include "e2e/driver.h"

#include <commctrl.h>

#include <stdexcept>
#include <vector>

#include "resource.h"

namespace tessival::test {

namespace {

std::string ClassName(HWND hWnd) {
    char name[64] = {};
    GetClassNameA(hWnd, name, sizeof name);
    return name;
}

// Carries the search into the EnumWindows callback and its result back out. It can live on the
// caller's stack because EnumWindows returns only after the last callback.
struct CFind {
    DWORD pid;
    std::function<bool(HWND)> match;
    HWND found = nullptr;
};

// TRUE moves on to the next window, FALSE ends the enumeration at the first match. The match
// function runs last, since it may send messages and wait for an answer.
BOOL CALLBACK FindProc(HWND hWnd, LPARAM lParam) {
    auto* f = reinterpret_cast<CFind*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(hWnd, &owner);
    if ((f->pid != 0 && owner != f->pid) || !IsWindowVisible(hWnd) || ClassName(hWnd) != "#32770") return TRUE;
    if (!f->match(hWnd)) return TRUE;
    f->found = hWnd;
    return FALSE;
}

// A visible dialog-class top-level window of process pid (any process for 0) that match accepts.
HWND FindTopLevel(DWORD pid, std::function<bool(HWND)> match) {
    CFind find{pid, std::move(match)};
    EnumWindows(FindProc, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// Goes on while the text is empty, so a static that shows only an icon is passed over.
BOOL CALLBACK TextStaticProc(HWND child, LPARAM lParam) {
    auto* out = reinterpret_cast<std::string*>(lParam);
    if (ClassName(child) != "Static") return TRUE;
    *out = WindowText(child);
    return out->empty();
}

// The text of a message box: its static with text (the other static holds the icon).
std::string MessageBoxText(HWND box) {
    if (HWND text = GetDlgItem(box, 0xFFFF)) return WindowText(text);
    std::string found;
    EnumChildWindows(box, TextStaticProc, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

// Sends the messages itself because GetWindowText cannot read a control in another process. A hung
// window costs a bounded wait and yields an empty string, the same result as a window without
// text.
std::string WindowText(HWND hWnd) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(hWnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &length)) return {};
    // WM_GETTEXT counts the terminator in the buffer size but not in its result: a text of 4
    // characters needs 5 bytes and reports 4 copied.
    std::vector<char> buffer(length + 1);
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(hWnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG,
                             10000, &copied))
        return {};
    return std::string(buffer.data(), copied);
}

// The caller owns the returned process handle; a failed start throws. Handles are inherited only
// when output is given, and output must then be an inheritable handle.
CUniqueHandle StartProgram(const std::string& exePath, const std::string& arguments, DWORD& processId, HANDLE output) {
    std::string commandLine = "\"" + exePath + "\"";
    if (!arguments.empty()) commandLine += " " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(exePath.c_str(), commandLine.data(), nullptr, nullptr, output != nullptr, 0, nullptr, nullptr,
                        &startup, &info))
        throw std::runtime_error("cannot start " + commandLine + ", error " + std::to_string(GetLastError()));
    CloseHandle(info.hThread);
    processId = info.dwProcessId;
    return CUniqueHandle(info.hProcess);
}

// In the body: the process ID is a later member, set to 0 before the body runs.
CProgramRun::CProgramRun(const std::string& exePath) {
    m_process = StartProgram(exePath, "", m_nProcessId);
}

// Finds a tool that is already running, in whichever process it is. Null when no dialog appears in
// time or its process cannot be opened.
std::unique_ptr<CProgramRun> CProgramRun::Attach(DWORD timeoutMs) {
    HWND dialog = nullptr;
    WaitUntil(
        [&] {
            // Message boxes share the dialog's class and can share its caption; having no owner is
            // what marks the main dialog.
            dialog = FindTopLevel(
                0, [](HWND hWnd) { return GetWindow(hWnd, GW_OWNER) == nullptr && WindowText(hWnd) == kAppTitle; });
            return dialog != nullptr;
        },
        timeoutMs);
    if (!dialog) return nullptr;
    std::unique_ptr<CProgramRun> run(new CProgramRun());
    GetWindowThreadProcessId(dialog, &run->m_nProcessId);
    run->m_process.reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, run->m_nProcessId));
    // Set before the handle is checked, so that the destructor leaves the process alone on the
    // failure path too.
    run->m_bOwned = false;
    run->m_hDialog = dialog;
    if (!run->m_process) return nullptr;
    return run;
}

RECT CProgramRun::DialogRect() const {
    RECT rect{};
    GetWindowRect(m_hDialog, &rect);
    return rect;
}

// Ends only a program this object started. TerminateProcess does not wait for the end, so the wait
// keeps the process from outliving the object, for up to 10 s.
CProgramRun::~CProgramRun() {
    if (!m_bOwned || !IsRunning()) return;
    TerminateProcess(m_process.get(), 99);
    WaitForSingleObject(m_process.get(), 10000);
}

// Also stops when the program ends early, so null means either that or a timeout. The handle is
// kept for the calls that work on the dialog.
HWND CProgramRun::WaitForDialog(DWORD timeoutMs) {
    WaitUntil(
        [&] {
            m_hDialog = FindTopLevel(m_nProcessId, [](HWND hWnd) {
                return GetWindow(hWnd, GW_OWNER) == nullptr && WindowText(hWnd) == kAppTitle;
            });
            return m_hDialog != nullptr || !IsRunning();
        },
        timeoutMs);
    return m_hDialog;
}

// An enabled switch button marks the end of a run; Flush then lets messages still queued take
// effect. False also when the program has ended.
bool CProgramRun::WaitUntilIdle(DWORD timeoutMs) const {
    if (!WaitUntil([&] { return IsEnabled(IDC_SWITCH_BUTTON) || !IsRunning(); }, timeoutMs)) return false;
    Flush();
    return IsRunning();
}

bool CProgramRun::ClickAfterRun(int id, DWORD timeoutMs) const {
    if (!WaitUntilIdle(timeoutMs)) return false;
    Click(id);
    return true;
}

std::string CProgramRun::StatusText() const {
    return WindowText(Control(IDC_STATUS_TEXT));
}

// Accepts only windows owned by the main dialog, so that dialog must have been found first. An
// empty caption matches any of them. The text is filled in only for boxes captioned with the
// tool's title.
std::optional<COwnedWindow> CProgramRun::WaitForOwned(const std::string& caption, DWORD timeoutMs) const {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            found = FindTopLevel(m_nProcessId, [&](HWND hWnd) {
                return GetWindow(hWnd, GW_OWNER) == m_hDialog && (caption.empty() || WindowText(hWnd) == caption);
            });
            return found != nullptr || !IsRunning();
        },
        timeoutMs);
    if (!found) return std::nullopt;
    COwnedWindow window;
    window.hWnd = found;
    window.caption = WindowText(found);
    window.hasOk = GetDlgItem(found, IDOK) != nullptr;
    window.hasYes = GetDlgItem(found, IDYES) != nullptr;
    window.hasNo = GetDlgItem(found, IDNO) != nullptr;
    if (window.caption == kAppTitle) window.text = MessageBoxText(found);
    return window;
}

// Posts the command a click would produce, so the caller is not held up by what the program does
// next. Success means the window is gone; a missing button or a window still open at the timeout
// gives false.
bool CProgramRun::Answer(const COwnedWindow& window, int buttonId, DWORD timeoutMs) const {
    HWND button = GetDlgItem(window.hWnd, buttonId);
    if (!button) return false;
    PostMessageA(window.hWnd, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return WaitUntil([&] { return !IsWindow(window.hWnd); }, timeoutMs);
}

void CProgramRun::Flush() const {
    // Posted messages to the windows of one thread are handled in order. The progress bar's step
    // is never used by the program, so a marker placed there shows how far the queue has got;
    // two rounds also cover what the first batch posted while it was handled.
    HWND bar = Control(IDC_PROGRESS);
    for (int round = 0; round < 2; ++round) {
        // A new number each round, so a step left by an earlier marker cannot pass for this one.
        const int marker = ++m_nMarker;
        // Must be posted: a sent message would overtake those already in the queue.
        PostMessageA(bar, PBM_SETSTEP, marker, 0);
        WaitUntil([&] {
            DWORD_PTR step = 0;
            // An unanswered query ends the wait only if the program has ended; otherwise it is
            // asked again.
            if (!SendMessageTimeoutA(bar, PBM_GETSTEP, 0, 0, SMTO_ABORTIFHUNG, 5000, &step)) return !IsRunning();
            return static_cast<int>(step) == marker;
        });
    }
}

// Empty when the program is still running at the timeout, which keeps that case apart from exit
// code 0.
std::optional<DWORD> CProgramRun::WaitForExit(DWORD timeoutMs) const {
    if (WaitForSingleObject(m_process.get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(m_process.get(), &code);
    return code;
}

} // namespace tessival::test
