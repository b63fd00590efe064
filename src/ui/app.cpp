// The application object and its one global instance.
#include "ui/app.h"

#include <windows.h>

#include <commctrl.h>

#include "runs/admin_queries.h"
#include "runs/command_line.h"
#include "runs/exit_codes.h"
#include "runs/messages.h"
#include "runs/run_guard.h"
#include "ui/first_dialog.h"
#include "ui/main_dialog.h"
#include "ui/message_box.h"
#include "win/code_page.h"
#include "win/run_lock.h"
#include "win/std_output.h"

namespace tessival {

namespace {

// False where no one can see a box, as under a deployment tool's SYSTEM account: a box there
// would hold the program until it is killed.
bool CanShowBoxes() {
    USEROBJECTFLAGS flags{};
    if (!GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, nullptr)) return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// A copy started a moment before this one may not show its dialog yet.
constexpr DWORD kFirstDialogWaitMs = 5000;
// A box only where someone can answer it: a script that reads the output gets the text there
// instead, and no box waits for a click that never comes.
void ShowOrReport(const std::string& text, UINT style) {
    if (StdOutputRedirected()) return WriteReport(text + "\n");
    if (CanShowBoxes()) ShowMessage(text, LoadText(IDS_APP_TITLE), style);
}

// Every text, file and conversion of the tool is Shift-JIS: on another code page (an English
// Windows, or a Japanese one with the UTF-8 beta on) every box and file would come out garbled.
// One text in Japanese and English, as UTF-16 from the string table, where the request says: a
// run or a question writes it to its output (UTF-8 when redirected) as every run writes its
// report; the dialog and the options box show it, or write it where a script reads the output.
void RefuseOtherCodePage(CommandLineRequest request) {
    const std::wstring text = FormatWideText(IDS_NOT_JAPANESE_LOCALE, std::to_wstring(SystemCodePage()));
    const bool run = request != CommandLineRequest::kDialog && request != CommandLineRequest::kHelp &&
                     request != CommandLineRequest::kUnknown;
    if (run || StdOutputRedirected()) return WriteWideReport(text + L"\n");
    if (CanShowBoxes())
        MessageBoxW(nullptr, text.c_str(), FormatWideText(IDS_APP_TITLE, L"").c_str(), MB_ICONHAND | MB_OK);
}

} // namespace

BOOL CIconSwitchApp::InitInstance() {
    const CommandLineRequest request = ParseCommandLine(ArgumentsOf(GetCommandLineA()));
    // Before anything is read or written.
    if (SystemCodePage() != kJapaneseCodePage) {
        RefuseOtherCodePage(request);
        m_nExitCode = kExitCodePage | kExitNothingDone;
        return FALSE;
    }
    switch (request) {
    case CommandLineRequest::kDialog:
        break;
    case CommandLineRequest::kSwitch:
    case CommandLineRequest::kRestore: {
        std::string report;
        const RunCode run = request == CommandLineRequest::kSwitch ? RunCode::kSwitch : RunCode::kRestore;
        m_nExitCode = RunWithoutWindow(GetProgramFolder(), run, report);
        WriteReport(report);
        return FALSE;
    }
    case CommandLineRequest::kStatus: {
        const CSeatStatus status = AskSeatStatus(GetProgramFolder());
        m_nExitCode = StatusCodeOf(status);
        WriteReport(StatusReport(status, m_nExitCode, Stamp()));
        return FALSE;
    }
    case CommandLineRequest::kVerify: {
        std::string report;
        m_nExitCode = RunVerify(GetProgramFolder(), report);
        WriteReport(report);
        return FALSE;
    }
    case CommandLineRequest::kCatalog: {
        std::string report;
        m_nExitCode = RunCatalog(GetProgramFolder(), report);
        WriteReport(report);
        return FALSE;
    }
    case CommandLineRequest::kHelp:
        ShowOrReport(LoadText(IDS_USAGE), MB_ICONASTERISK);
        m_nExitCode = kExitAllDone;
        return FALSE;
    case CommandLineRequest::kUnknown:
        // A stop box that names what it did not know, then the options it does.
        ShowOrReport(FormatText(IDS_UNKNOWN_OPTION, {ArgumentWords(ArgumentsOf(GetCommandLineA()))}) + "\n\n" +
                         LoadText(IDS_USAGE),
                     MB_ICONHAND);
        m_nExitCode = kExitBadUsage | kExitNothingDone;
        return FALSE;
    }

    // One dialog for a folder, held while it is open: a second start shows the first one. Its runs
    // take the run's locks only while they work (CIconSwitchDlg), so that an idle window does not
    // hold up a script. A name kept by a program that is not the tool is named in the box.
    CRunLock lock(kRunLockSpace);
    if (!lock.Acquire(DialogLockNames(GetProgramFolder()), 0)) {
        if (!BringFirstDialogForward(kFirstDialogWaitMs)) {
            if (CanShowBoxes()) ShowMessage(LockHeldText(lock, IDS_ANOTHER_RUN), LoadText(IDS_APP_TITLE), MB_ICONHAND);
            m_nExitCode = kExitAnotherRun | kExitNothingDone;
        }
        return FALSE;
    }

    // Registers the progress bar's window class before the template that names it is created.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    CIconSwitchDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

} // namespace tessival

// Constructed before WinMain runs, destroyed when the program exits.
tessival::CIconSwitchApp theApp;
