// Drives the real Tessival.exe from another process, the way a user would through its window:
// finds the dialog by its caption, clicks with BM_CLICK, reads controls and answers the message
// boxes the dialog owns. Shared by the end-to-end tests and the demo.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "win/handles.h"
#include "support/clock.h"
#include "support/texts.h"

namespace tessival::test {

// Starts exePath with the given arguments after its quoted name, as a shell would; throws when it
// cannot be started. The process handle, and its ID in processId. output, an inheritable handle,
// becomes its standard output and error, as a script's redirection gives them; without one it
// has no standard handles, as when started from the desktop (under Wine it would otherwise get
// the test's own).
CUniqueHandle StartProgram(const std::string& exePath, const std::string& arguments, DWORD& processId,
                           HANDLE output = nullptr);

// A window the dialog owns: a message box or the About box.
struct COwnedWindow {
    HWND hWnd = nullptr;
    std::string caption;
    std::string text; // a message box's text; empty for other windows
    // Which of the standard buttons it has.
    bool hasOk = false, hasYes = false, hasNo = false;
};

class CProgramRun {
public:
    // Starts the program; it finds its program folder from its own path, as when double-clicked.
    explicit CProgramRun(const std::string& exePath);
    // The program someone else started, found by its dialog; nothing when none shows in time.
    // Such a run is left running when this object ends.
    static std::unique_ptr<CProgramRun> Attach(DWORD timeoutMs = 30000);
    // Ends a program this object started and that still runs, so a failed test leaves no
    // window behind.
    ~CProgramRun();
    CProgramRun(const CProgramRun&) = delete;
    CProgramRun& operator=(const CProgramRun&) = delete;

    // The main dialog, once shown; NULL when it did not appear in time.
    HWND WaitForDialog(DWORD timeoutMs = 30000);
    HWND Dialog() const { return m_hDialog; }
    HWND Control(int id) const { return GetDlgItem(m_hDialog, id); }

    std::string StatusText() const;
    bool IsEnabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }
    // Posted, so that a handler that shows a box on the window's thread does not hold us.
    void Click(int id) const { PostMessageA(Control(id), BM_CLICK, 0, 0); }
    // Waits until no run is active: the switch button is enabled (a run gives both buttons back
    // at once as it ends), and the window has handled what was posted to it. False when that did
    // not come within timeoutMs.
    bool WaitUntilIdle(DWORD timeoutMs = 30000) const;
    // WaitUntilIdle, then one click on id; false when the run before did not end in time.
    bool ClickAfterRun(int id, DWORD timeoutMs = 30000) const;

    // A visible window of the program owned by the dialog, with the given caption (any when
    // empty); nothing when none came in time.
    std::optional<COwnedWindow> WaitForOwned(const std::string& caption = {}, DWORD timeoutMs = 30000) const;
    // Presses a button of an owned window (IDOK, IDYES, IDNO) and waits until the window is gone.
    bool Answer(const COwnedWindow& window, int buttonId, DWORD timeoutMs = 15000) const;

    // Returns once the dialog's thread has handled every message posted to it so far, including
    // the ones that handling posts in turn.
    void Flush() const;

    bool IsRunning() const { return WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT; }
    // The exit code, or nothing when the program still runs after timeoutMs.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs = 15000) const;
    DWORD ProcessId() const { return m_nProcessId; }

    // The dialog's window rectangle on the screen.
    RECT DialogRect() const;

private:
    CProgramRun() = default;

    CUniqueHandle m_process;
    bool m_bOwned = true;
    DWORD m_nProcessId = 0;
    HWND m_hDialog = nullptr;
    mutable int m_nMarker = 1000;
};

// A window's text, asked from the thread that owns it.
std::string WindowText(HWND hWnd);

} // namespace tessival::test
