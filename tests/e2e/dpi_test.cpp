// The real Tessival.exe at the system DPI its prefix is set to (TESSIVAL_DPI: 96, 144 or 192), run
// by tests/e2e/dpi_test.sh in a prefix of its own. The program declares itself aware of the system
// DPI, so its dialogs must be laid out anew at that DPI: every control where the template puts it
// in the dialog units of the DPI's font, and no text cut off by its control.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/dialog_template.h"
#include "e2e/driver.h"
#include "e2e/fixture.h"
#include "e2e/probes/font_probe.h"
#include "resource.h"
#include "support/registry_fixture.h"
#include "support/test_folder.h"
#include "support/wine_paths.h"

namespace tessival::test {
namespace {

int ExpectedDpi() {
    const char* value = std::getenv("TESSIVAL_DPI");
    return value ? std::atoi(value) : 0;
}

std::string ToAnsi(const std::u16string& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text.data()),
                                      static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
                        out.data(), n, nullptr, nullptr);
    return out;
}

// Reads the fonts of the program's controls from inside its process: font_probe.dll is loaded
// there and its ReadControlFont run on a thread of its own, with the request in the program's
// memory. Under Wine a font handle means nothing outside the process that made it.
class CFontProbe {
public:
    explicit CFontProbe(DWORD processId) {
        m_hProcess = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                     PROCESS_VM_READ | PROCESS_VM_WRITE,
                                 FALSE, processId);
        if (!m_hProcess) return;
        m_pRemote = VirtualAllocEx(m_hProcess, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        const std::string dll = WindowsPathOf(TESSIVAL_FONT_PROBE);
        HMODULE local = LoadLibraryA(dll.c_str());
        FARPROC function = local ? GetProcAddress(local, "ReadControlFont") : nullptr;
        if (!m_pRemote || !function || !WriteProcessMemory(m_hProcess, m_pRemote, dll.c_str(), dll.size() + 1, nullptr))
            return;
        // kernel32 lies at the same address in every process.
        FARPROC loadLibrary = GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA");
        DWORD remoteBase = 0;
        if (!RunRemote(reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(loadLibrary)), &remoteBase) ||
            !remoteBase)
            return;
        m_pFunction = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            remoteBase + (reinterpret_cast<const BYTE*>(function) - reinterpret_cast<const BYTE*>(local)));
    }
    ~CFontProbe() {
        if (m_pRemote) VirtualFreeEx(m_hProcess, m_pRemote, 0, MEM_RELEASE);
        if (m_hProcess) CloseHandle(m_hProcess);
    }
    CFontProbe(const CFontProbe&) = delete;
    CFontProbe& operator=(const CFontProbe&) = delete;

    bool Loaded() const { return m_pFunction != nullptr; }
    std::optional<LOGFONTA> Read(HWND control) const {
        FONT_PROBE probe{};
        probe.control = control;
        DWORD read = 0;
        if (!Loaded() || !WriteProcessMemory(m_hProcess, m_pRemote, &probe, sizeof probe, nullptr) ||
            !RunRemote(m_pFunction, &read) || !read ||
            !ReadProcessMemory(m_hProcess, m_pRemote, &probe, sizeof probe, nullptr) || !probe.read)
            return std::nullopt;
        return probe.font;
    }

private:
    // Runs function(remote memory) in the program and waits at most 10 s for its result.
    bool RunRemote(LPTHREAD_START_ROUTINE function, DWORD* result) const {
        HANDLE thread = CreateRemoteThread(m_hProcess, nullptr, 0, function, m_pRemote, 0, nullptr);
        if (!thread) return false;
        const bool ended = WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
        const bool ok = ended && GetExitCodeThread(thread, result);
        CloseHandle(thread);
        return ok;
    }

    HANDLE m_hProcess = nullptr;
    void* m_pRemote = nullptr;
    LPTHREAD_START_ROUTINE m_pFunction = nullptr;
};

// A text laid out with DrawText's format in a given font and width, from 0,0.
RECT LayOut(const LOGFONTA& logFont, const std::string& text, UINT format, int width) {
    HFONT font = CreateFontIndirectA(&logFont);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, width, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return r;
}

// The dialog units of a font, worked out as the dialog manager does: the average width of the
// letters and the height of the cell.
SIZE BaseUnits(const LOGFONTA& logFont) {
    HFONT font = CreateFontIndirectA(&logFont);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE letters{};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return {(letters.cx / 26 + 1) / 2, tm.tmHeight};
}

// Checks every control of a shown dialog against its template: place and size in the dialog
// units of the dialog's font, and its text (extra texts for the status line) within its client
// area.
void CheckDialog(const CFontProbe& probe, HWND dialog, const CDialog& templ,
                 const std::vector<std::string>& statusTexts = {}) {
    const std::optional<LOGFONTA> readFont = probe.Read(dialog);
    ASSERT_TRUE(readFont) << "the dialog's font could not be read";
    const LOGFONTA dialogFont = *readFont;
    // A point is dpi / 72 pixels: 9 points are 12, 18 and 24 pixels at 96, 144 and 192 DPI.
    EXPECT_EQ(dialogFont.lfHeight, -MulDiv(templ.pointSize, ExpectedDpi(), 72)) << dialogFont.lfFaceName;
    const SIZE base = BaseUnits(dialogFont);

    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_NEAR(client.right, MulDiv(templ.cx, base.cx, 4), 1) << "dialog width";
    EXPECT_NEAR(client.bottom, MulDiv(templ.cy, base.cy, 8), 1) << "dialog height";
    std::printf("dpi %d: %ldx%ld pixels, font %ld px, dialog units %ldx%ld\n", ExpectedDpi(), client.right,
                client.bottom, dialogFont.lfHeight, base.cx, base.cy);

    HWND child = GetWindow(dialog, GW_CHILD);
    for (const CControl& c : templ.controls) {
        SCOPED_TRACE(c);
        ASSERT_NE(child, nullptr) << "fewer controls than the template";
        const std::string text = ToAnsi(c.text);
        const bool button = c.windowClass == u"button";
        const bool icon = (c.style & SS_TYPEMASK) == SS_ICON && !button;
        // Push buttons draw their text inside a frame and a focus rectangle.
        const int margin = button ? 2 * GetSystemMetrics(SM_CXEDGE) : 0;
        UINT format = DT_NOCLIP | DT_EXPANDTABS;
        if (button)
            format |= DT_CENTER | ((c.style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
        else
            format |= DT_WORDBREAK | ((c.style & SS_NOPREFIX) ? DT_NOPREFIX : 0);

        std::vector<std::string> texts;
        if (c.id == IDC_STATUS_TEXT)
            texts = statusTexts;
        else if (!icon && c.windowClass != u"msctls_progress32")
            texts = {WindowText(child)};
        if (!texts.empty() && c.id != IDC_STATUS_TEXT) {
            EXPECT_EQ(texts[0], text) << "the control shows another text than the template's";
        }

        RECT rect{}, inside{};
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        GetClientRect(child, &inside);
        EXPECT_NEAR(rect.left, MulDiv(c.x, base.cx, 4), 1);
        EXPECT_NEAR(rect.top, MulDiv(c.y, base.cy, 8), 1);
        // A static icon takes the size of its icon; its place is the template's.
        if (!icon) {
            EXPECT_NEAR(rect.right - rect.left, MulDiv(c.cx, base.cx, 4), 1);
            EXPECT_NEAR(rect.bottom - rect.top, MulDiv(c.cy, base.cy, 8), 1);
        }
        EXPECT_LE(rect.right, client.right);
        EXPECT_LE(rect.bottom, client.bottom);

        if (texts.empty()) {
            child = GetWindow(child, GW_HWNDNEXT);
            continue;
        }
        const std::optional<LOGFONTA> font = probe.Read(child);
        ASSERT_TRUE(font) << "the control's font could not be read";
        const int width = inside.right - 2 * margin, height = inside.bottom - 2 * margin;
        for (const std::string& shown : texts) {
            SCOPED_TRACE(shown);
            const RECT laid = LayOut(*font, shown, format, width);
            std::printf("  %-10s %4ldx%-4ld text %4ldx%-4ld in %4dx%d\n",
                        std::string(c.windowClass.begin(), c.windowClass.end()).c_str(), rect.right - rect.left,
                        rect.bottom - rect.top, laid.right, laid.bottom, width, height);
            EXPECT_LE(laid.right, width) << "text wider than its control";
            EXPECT_LE(laid.bottom, height) << "text taller than its control: it is cut off";
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr) << "more controls than the template";
}

class DpiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This process measures in the same pixels as the program.
        SetProcessDPIAware();
        m_install.programFolder = m_root / "Tessival";
        m_install.drawingFolder = m_root / "Drawing";
        m_install.rows = DemoRows();
        m_install.WriteFiles();
        m_registry.Install(m_install.drawingFolder);
        m_strExe = m_install.programFolder + "\\Tessival.exe";
        ASSERT_TRUE(CopyFileA(WindowsPathOf(TESSIVAL_EXE).c_str(), m_strExe.c_str(), FALSE));
        m_hResources =
            LoadLibraryExA(m_strExe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_hResources, nullptr);
    }
    void TearDown() override {
        if (m_hResources) FreeLibrary(m_hResources);
    }

    CDialog Template(int id) const {
        HRSRC found = FindResourceA(m_hResources, MAKEINTRESOURCEA(id), RT_DIALOG);
        if (!found) return {};
        return ParseDialog(std::string(static_cast<const char*>(LockResource(LoadResource(m_hResources, found))),
                                       SizeofResource(m_hResources, found)));
    }
    std::string Text(UINT id) const {
        char text[512] = {};
        LoadStringA(m_hResources, id, text, sizeof text);
        return text;
    }

    CTestFolder m_root{"dpi"};
    CInstallRegistry m_registry;
    CInstallation m_install;
    std::string m_strExe;
    HMODULE m_hResources = nullptr;
};

TEST_F(DpiTest, DialogsAreLaidOutAtTheSystemDpiWithNoTextCutOff) {
    const int dpi = ExpectedDpi();
    ASSERT_GT(dpi, 0) << "run by tests/e2e/dpi_test.sh, which sets TESSIVAL_DPI and the prefix's LogPixels";
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), dpi) << "the prefix's LogPixels did not take";
    ReleaseDC(nullptr, screen);

    CProgramRun run(m_strExe);
    ASSERT_NE(run.WaitForDialog(30000), nullptr) << "no dialog within 30 s";
    const CFontProbe probe(run.ProcessId());
    ASSERT_TRUE(probe.Loaded()) << "font_probe.dll could not be loaded into the program";

    // The buttons' own font: 15 points at this DPI.
    const std::optional<LOGFONTA> buttonFont = probe.Read(run.Control(IDC_SWITCH_BUTTON));
    ASSERT_TRUE(buttonFont);
    EXPECT_EQ(buttonFont->lfHeight, -MulDiv(15, dpi, 72));

    // Every text the status line shows during and after a run must fit it.
    const std::vector<std::string> statusTexts = {Text(IDS_BACKUP_RUNNING), Text(IDS_SWITCH_RUNNING),
                                                  Text(IDS_SWITCH_DONE), Text(IDS_RESTORE_RUNNING),
                                                  Text(IDS_RESTORE_DONE)};
    {
        SCOPED_TRACE("main dialog");
        CheckDialog(probe, run.Dialog(), Template(IDD_ICONSWITCH_DIALOG), statusTexts);
    }

    PostMessageA(run.Dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    auto about = run.WaitForOwned(kAboutTitle);
    ASSERT_TRUE(about) << "no About box within 30 s";
    {
        SCOPED_TRACE("About box");
        CheckDialog(probe, about->hWnd, Template(IDD_ABOUTBOX));
    }
    EXPECT_TRUE(run.Answer(*about, IDOK));
    PostMessageA(run.Dialog(), WM_CLOSE, 0, 0);
    EXPECT_EQ(run.WaitForExit(15000), std::optional<DWORD>(0)) << "the tool did not end within 15 s of WM_CLOSE";
}

} // namespace
} // namespace tessival::test
