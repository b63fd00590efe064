// The tool on a Windows whose code page is not Japanese: the real program, started from the Unix
// side with LC_ALL=en_US.UTF-8 so that Wine gives it ANSI code page 1252, on a seat switched once.
// Every option ends with 210 and writes the one text in Japanese and English to its output as
// UTF-8; started without one, it shows that text in a box. Nothing is read or written: the
// program folder, the installation and the registry are as they were, to the byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "reliability/reliability_support.h"
#include "support/clock.h"

namespace tessival::test {
namespace {

constexpr DWORD kRunLimitMs = 60000;
constexpr DWORD kNotJapanese = 210;

// The text as the user reads it, with the code page Wine gives en_US.UTF-8.
const std::u8string kText =
    u8"KELOⅡアイコン切り替えは、Windowsのシステム ロケールが日本語のときだけ使えます（このWindowsのコードページは"
    u8"1252です。932が必要です）。何も変更していません。\n"
    u8"設定方法: コントロール パネルの［時計と地域］→［地域］（Windows 7では［地域と言語］）→［管理］タブ→［システム "
    u8"ロケールの変更］で「日本語 (日本)」を選び、「ベータ: ワールドワイド言語サポートで Unicode UTF-8 "
    u8"を使用」のチェックを外して、Windowsを再起動してください。\n\n"
    u8"Tessival needs the Japanese system locale (code page 932; this Windows uses code page 1252). Nothing was "
    u8"changed.\n"
    u8"To set it: Control Panel > Clock and Region > Region (Region and Language on Windows 7) > Administrative tab > "
    u8"Change system locale: choose \"Japanese (Japan)\", clear \"Beta: Use Unicode UTF-8 for worldwide language "
    u8"support\", and restart Windows.";

std::string Bytes(const std::u8string& text) {
    return std::string(text.begin(), text.end());
}

std::wstring Wide(const std::u8string& text) {
    const std::string bytes = Bytes(text);
    std::wstring wide(bytes.size(), L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                             wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The program under the English locale, started from the Unix side: Wine takes a process's code
// page from the Unix locale it starts with, not from the environment a Windows parent gives it.
std::string EnglishCommand(const CToolSetup& s, const std::string& arguments) {
    return "cd " + ShellQuote(UnixPathOf(s.m_strProgramFolder)) + " && LC_ALL=en_US.UTF-8 wine " +
           ShellQuote(UnixPathOf(s.m_strExe)) + arguments;
}

class CodePage : public ::testing::Test {
protected:
    void SetUp() override {
        if (UnixPathOf("C:\\").empty())
            GTEST_SKIP() << "starts the program under another locale from the Unix side of Wine";
        CCommandLineRun run(m_setup.m_strExe, "/switch", Output());
        ASSERT_EQ(run.WaitForExit(kRunLimitMs), std::optional<DWORD>(0)) << "the switch before";
        DeleteFileA(Output().c_str());
        m_before = SeatOf(m_setup);
    }
    std::string Output() const { return m_setup.m_strProgramFolder + "\\..\\output.txt"; }
    std::string CodeFile() const { return m_setup.m_strProgramFolder + "\\..\\code.txt"; }

    CToolSetup m_setup;
    CSeat m_before;
};

TEST_F(CodePage, EveryOptionWritesTheTextAndEndsWith210) {
    for (const char* option : {"/switch", "/restore", "/status", "/verify", "/catalog"}) {
        DeleteFileA(Output().c_str());
        ASSERT_TRUE(RunUnixShell(EnglishCommand(m_setup, std::string(" ") + option) + " > " +
                                     ShellQuote(UnixPathOf(Output())) + "; echo $? > " +
                                     ShellQuote(UnixPathOf(CodeFile())),
                                 kRunLimitMs))
            << option << " did not end within " << kRunLimitMs / 1000 << " s";
        EXPECT_EQ(ReadBytes(CodeFile()).value_or(""), std::to_string(kNotJapanese) + "\n") << option;
        EXPECT_EQ(ReadBytes(Output()).value_or("(no output)"), WithCrLf(Bytes(kText) + "\n"))
            << option << ": the output is not the text as UTF-8";
        DeleteFileA(Output().c_str());
        DeleteFileA(CodeFile().c_str());
        EXPECT_TRUE(SeatOf(m_setup) == m_before) << option << " changed the seat";
    }
}

// The static text of a message box (its control 0xFFFF).
std::wstring BoxText(HWND box) {
    wchar_t text[4096] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 4096);
    return text;
}

// EnumWindows's callback: the visible message box whose text says it, into *found.
BOOL CALLBACK FindTheBox(HWND window, LPARAM found) {
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    if (!IsWindowVisible(window) || std::wstring(className) != L"#32770") return TRUE;
    if (BoxText(window).find(L"Tessival needs the Japanese system locale") == std::wstring::npos) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

TEST_F(CodePage, WithoutAnOptionOneBoxSaysIt) {
    const std::wstring text = Wide(kText);
    ASSERT_TRUE(RunUnixShell("(" + EnglishCommand(m_setup, "") + ") < /dev/null > /dev/null 2>&1 & true"));
    // The box is found by its text: other tests' boxes have the same caption.
    HWND box = nullptr;
    const bool shown = WaitUntil(
        [&] {
            EnumWindows(FindTheBox, reinterpret_cast<LPARAM>(&box));
            return box != nullptr;
        },
        kRunLimitMs);
    ASSERT_TRUE(shown) << "no box of the program within " << kRunLimitMs / 1000 << " s";
    wchar_t caption[64] = {};
    GetWindowTextW(box, caption, 64);
    EXPECT_EQ(std::wstring(caption), Wide(u8"KELOⅡアイコン切り替え"));
    EXPECT_EQ(BoxText(box), text);
    DWORD processId = 0;
    GetWindowThreadProcessId(box, &processId);
    const CUniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    ASSERT_TRUE(process) << "cannot open the program's process";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(WaitForSingleObject(process.get(), kRunLimitMs), WAIT_OBJECT_0)
        << "the program did not end within " << kRunLimitMs / 1000 << " s of the box's OK";
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, kNotJapanese);
    EXPECT_TRUE(SeatOf(m_setup) == m_before) << "the program changed the seat";
}

} // namespace
} // namespace tessival::test
