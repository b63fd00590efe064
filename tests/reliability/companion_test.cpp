// Tessival.com beside Tessival.exe, typed as "Tessival <option>" into cmd: cmd takes the companion,
// which starts the program, waits for it, passes its report on, and ends with its code. Through a
// batch whose output goes to a file, and in a console of its own, read back from the screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "reliability/reliability_support.h"
#include "support/clock.h"
#include "support/texts.h"

namespace tessival::test {
namespace {

constexpr DWORD kBatchMs = 120000; // a batch with a switch of a few hundred rows, on a loaded machine

// The status report's stamp (" time=... computer=..."), which differs from run to run.
std::string WithoutStatusStamp(std::string text) {
    for (std::size_t at = text.find(" time="); at != std::string::npos; at = text.find(" time=", at)) {
        const std::size_t end = text.find("\r\n", at);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return text;
}

// The processes of the machine: name and parent, by process ID.
std::vector<std::pair<DWORD, std::pair<std::string, DWORD>>> Processes() {
    std::vector<std::pair<DWORD, std::pair<std::string, DWORD>>> found;
    const CUniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return found;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry))
        found.push_back({entry.th32ProcessID, {entry.szExeFile, entry.th32ParentProcessID}});
    return found;
}

// cmd running a batch in a console of its own, its output into outputPath when one is given.
class CBatch {
public:
    CBatch(const std::string& folder, const std::string& lines, const std::string& outputPath = {}) {
        m_strBatch = folder + "\\run.cmd";
        WriteBytes(m_strBatch, "@echo off\r\ncd /d \"" + folder + "\"\r\n" + lines);
        std::string commandLine = "cmd.exe /c \"" + m_strBatch + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        CUniqueFile output;
        if (!outputPath.empty()) {
            SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
            output.reset(CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!output) throw std::runtime_error("cannot create " + outputPath);
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdOutput = startup.hStdError = output.get();
        }
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, !outputPath.empty(), CREATE_NEW_CONSOLE,
                            nullptr, folder.c_str(), &startup, &process))
            throw std::runtime_error("cannot start cmd.exe for " + m_strBatch);
        CloseHandle(process.hThread);
        m_process.reset(process.hProcess);
        m_nProcessId = process.dwProcessId;
    }
    ~CBatch() {
        if (WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT) TerminateProcess(m_process.get(), 99);
    }
    CBatch(const CBatch&) = delete;
    CBatch& operator=(const CBatch&) = delete;

    DWORD ProcessId() const { return m_nProcessId; }
    bool Ended(DWORD timeoutMs) const { return WaitForSingleObject(m_process.get(), timeoutMs) == WAIT_OBJECT_0; }

private:
    std::string m_strBatch;
    CUniqueHandle m_process;
    DWORD m_nProcessId = 0;
};

struct CToolWithCompanion {
    CToolWithCompanion() {
        CSetupOptions options;
        options.rows = 300; // a switch that lasts long enough to see the processes it runs in
        setup = std::make_unique<CToolSetup>(options);
        companion = setup->m_strProgramFolder + "\\Tessival.com";
        if (!CopyFileA(WindowsPathOf(TESSIVAL_COM).c_str(), companion.c_str(), FALSE))
            throw std::runtime_error("cannot copy the companion to " + companion);
    }
    std::unique_ptr<CToolSetup> setup;
    std::string companion;
};

// What Tessival.exe writes for arguments when its output is redirected, as a script sees it.
std::string ProgramOutput(const CToolSetup& setup, const std::string& arguments, DWORD& code) {
    const std::string output = setup.m_strProgramFolder + "\\..\\program-output.txt";
    CCommandLineRun run(setup.m_strExe, arguments, output);
    code = run.WaitForExit(kBatchMs).value_or(0xFFFFFFFF);
    return ReadBytes(output).value_or("");
}

// From a batch whose output is a file: the companion's report is the program's, its code is the
// program's (ERRORLEVEL on the next line), and it ended only once the program had: a switch's
// summary stands before that line, and the seat is switched when the batch has ended. cmd takes
// the companion, which runs the program beside it.
TEST(Companion, InABatchItWaitsPassesTheReportOnAndEndsWithTheCode) {
    CToolWithCompanion tool;
    const CToolSetup& setup = *tool.setup;
    const std::string output = setup.m_strProgramFolder + "\\..\\batch-output.txt";
    DWORD programCode = 0;
    const std::string statusBefore = ProgramOutput(setup, "/status", programCode);
    ASSERT_FALSE(statusBefore.empty());
    {
        CBatch batch(setup.m_strProgramFolder, "Tessival /status\r\necho errorlevel=%ERRORLEVEL%\r\n", output);
        ASSERT_TRUE(batch.Ended(kBatchMs)) << "the batch did not end within " << kBatchMs << " ms";
        EXPECT_EQ(WithoutStatusStamp(ReadBytes(output).value_or("")),
                  WithoutStatusStamp(statusBefore) + "errorlevel=" + std::to_string(programCode) + "\r\n");
    }
    {
        CBatch batch(setup.m_strProgramFolder, "Tessival /switch\r\necho errorlevel=%ERRORLEVEL%\r\n", output);
        // Every process of the machine while the batch runs: cmd's child must be the companion,
        // and the program the companion's.
        std::set<std::pair<std::string, std::string>> seen; // child, parent
        const double giveUp = NowMs() + kBatchMs;
        while (!batch.Ended(0) && NowMs() < giveUp) {
            const auto all = Processes();
            for (const auto& [id, process] : all) {
                for (const auto& [parentId, parent] : all)
                    if (parentId == process.second && (parentId == batch.ProcessId() || parent.first == "Tessival.com"))
                        seen.insert({process.first, parent.first});
            }
            Sleep(20);
        }
        ASSERT_TRUE(batch.Ended(0)) << "the batch did not end within " << kBatchMs << " ms";
        EXPECT_TRUE(seen.count({"Tessival.com", "cmd.exe"})) << "cmd did not start the companion";
        EXPECT_TRUE(seen.count({"Tessival.exe", "Tessival.com"})) << "the companion did not start the program";
        const std::string said = ReadBytes(output).value_or("");
        const std::size_t summary = said.find("[/switch] ");
        ASSERT_NE(summary, std::string::npos) << said;
        EXPECT_NE(said.find("終了コード 0\r\nerrorlevel=0\r\n", summary), std::string::npos) << said;
        const auto [switched, total] = setup.SwitchedCount();
        EXPECT_EQ(switched, total) << "the batch went on before the switch had ended";
    }
    {
        CBatch batch(setup.m_strProgramFolder, "Tessival /bogus\r\necho errorlevel=%ERRORLEVEL%\r\n", output);
        ASSERT_TRUE(batch.Ended(kBatchMs));
        const std::string said = ReadBytes(output).value_or("");
        EXPECT_EQ(said.rfind("不明なオプション: /bogus", 0), 0u) << said;
        EXPECT_NE(said.find("\r\nerrorlevel=130\r\n"), std::string::npos) << said;
    }
    // Without the program beside it, the companion says what to do and ends with 226.
    ASSERT_TRUE(DeleteFileA(setup.m_strExe.c_str()));
    {
        CBatch batch(setup.m_strProgramFolder, "Tessival /status\r\necho errorlevel=%ERRORLEVEL%\r\n", output);
        ASSERT_TRUE(batch.Ended(kBatchMs));
        EXPECT_EQ(ReadBytes(output).value_or(""),
                  setup.m_strExe +
                      " が見つかりません。Tessival.com と同じフォルダーに Tessival.exe を置いてください。\r\n"
                      "errorlevel=226\r\n");
    }
}

// The text of a console's screen buffer, row by row with their trailing blanks cut, in the ANSI code
// page; empty when the console cannot be reached.
std::vector<std::string> ScreenOf(DWORD processId) {
    std::vector<std::string> rows;
    FreeConsole();
    if (!AttachConsole(processId)) return rows;
    const CUniqueFile screen(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen && GetConsoleScreenBufferInfo(screen.get(), &info)) {
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
            DWORD read = 0;
            ReadConsoleOutputCharacterW(screen.get(), row.data(), static_cast<DWORD>(row.size()), {0, y}, &read);
            row.resize(read);
            while (!row.empty() && row.back() == L' ') row.pop_back();
            const int n =
                WideCharToMultiByte(CP_ACP, 0, row.data(), static_cast<int>(row.size()), nullptr, 0, nullptr, nullptr);
            std::string bytes(static_cast<std::size_t>(n), '\0');
            WideCharToMultiByte(CP_ACP, 0, row.data(), static_cast<int>(row.size()), bytes.data(), n, nullptr, nullptr);
            rows.push_back(bytes);
        }
    }
    FreeConsole();
    return rows;
}

// In a console and no redirection: the report reaches the console's screen before the batch's next
// line, which sees the program's code.
TEST(Companion, InAConsoleItWritesTheReportToTheScreenAndEndsWithTheCode) {
    CToolWithCompanion tool;
    const CToolSetup& setup = *tool.setup;
    const std::string done = setup.m_strProgramFolder + "\\..\\done.txt";
    CBatch batch(setup.m_strProgramFolder,
                 "Tessival /status\r\necho errorlevel=%ERRORLEVEL%\r\necho done>\"" + done + "\"\r\npause >nul\r\n");
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(done).has_value(); }, kBatchMs))
        << "the batch did not reach its last line within " << kBatchMs << " ms";
    const std::vector<std::string> rows = ScreenOf(batch.ProcessId());
    ASSERT_FALSE(rows.empty()) << "the batch's console could not be read";
    std::string screen;
    for (const std::string& row : rows) screen += row + "\n";
    // A fresh seat: not switched, code 0, with its state line in Japanese above.
    const std::size_t report = screen.find("code=0 state=notswitched");
    ASSERT_NE(report, std::string::npos) << screen;
    EXPECT_NE(screen.find("状態: "), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nerrorlevel=0\n", report), std::string::npos) << screen;
}

} // namespace
} // namespace tessival::test
