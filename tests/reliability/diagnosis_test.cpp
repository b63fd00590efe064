// Every stop names its cause: the real program from the command line in surroundings that once
// sent the user the wrong way (a folder name Shift-JIS cannot hold, a path too long, a bitmap
// KELOⅡ holds mapped, a file named KELO2, a read-only program folder, a held record, KELOⅡ updated
// in place while switched, a new ID that lost its zeros). One table: each row's exit code, the
// words its output and log must hold and must not, and what must be as it was afterwards. Then the
// dialog's empty KELO2 and the history both roads keep.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"
#include "resource.h"
#include "support/hold_open.h"
#include "support/texts.h"
#include "support/wine_paths.h"
#include "win/handles.h"

namespace tessival::test {
namespace {

constexpr DWORD kRunLimitMs = 120000;
const std::string kHeld = "02003.bmp"; // row 3 maps old ID 1003 onto it
// 𠮷 (U+20BB7), a family-name character that Shift-JIS lacks, then 田.
const wchar_t kNotShiftJis[] = L"\U00020BB7\u7530";

std::wstring Widen(const std::string& ansi) {
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
    return wide;
}

std::string ParentOf(const std::string& path) {
    return path.substr(0, path.rfind('\\'));
}

// The folder path renamed to the name Shift-JIS lacks, beside it.
std::wstring RenamedPath(const std::string& path) {
    return Widen(ParentOf(path)) + L"\\" + kNotShiftJis;
}

void RenameToNotShiftJis(const std::string& path) {
    ASSERT_TRUE(MoveFileW(Widen(path).c_str(), RenamedPath(path).c_str())) << "error " << GetLastError();
}

void RenameBack(const std::string& path) {
    EXPECT_TRUE(MoveFileW(RenamedPath(path).c_str(), Widen(path).c_str())) << "error " << GetLastError();
}

// A file held open, or held as a mapped file as KELOⅡ holds the bitmaps it shows.
struct CHolds {
    std::vector<CUniqueFile> files;
    std::vector<CUniqueHandle> mappings;
    std::vector<const void*> views;
    void Hold(const std::string& path) { files.push_back(HoldOpen(path, HoldAccess::kReadWrite)); }
    void Map(const std::string& path) {
        CUniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file) << path << ": error " << GetLastError();
        CUniqueHandle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        ASSERT_TRUE(mapping) << path << ": error " << GetLastError();
        const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
        ASSERT_NE(view, nullptr) << path << ": error " << GetLastError();
        files.push_back(std::move(file));
        mappings.push_back(std::move(mapping));
        views.push_back(view);
    }
    ~CHolds() {
        for (const void* view : views) UnmapViewOfFile(view);
    }
};

// What must be as it was: the installed bitmaps and the KELO2 tree, read before the run.
struct CBefore {
    std::map<std::string, std::string> installed, kelo2;
};

CBefore Snapshot(const CToolSetup& s) {
    CBefore before;
    ReadTree(s.m_strDrawingFolder, "", before.installed);
    ReadTree(s.m_strProgramFolder + "\\KELO2", "", before.kelo2);
    return before;
}

void NothingChanged(const CToolSetup& s, const CBefore& before) {
    const CBefore after = Snapshot(s);
    EXPECT_TRUE(after.installed == before.installed) << "installed bitmaps changed";
    EXPECT_TRUE(after.kelo2 == before.kelo2) << "KELO2 changed";
    EXPECT_EQ(s.LostOriginals(), std::vector<std::string>{});
}

// The program from the command line, waited for: its exit code (nothing when it still ran after the
// limit) and its output.
std::optional<DWORD> RunProgram(const std::string& exe, const std::string& args, const std::string& outputPath) {
    CCommandLineRun run(exe, args, outputPath);
    return run.WaitForExit(kRunLimitMs);
}

// The same from a path that only the wide calls can name.
std::optional<DWORD> RunProgramWide(const std::wstring& exe, const std::string& args, const std::string& outputPath) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const CUniqueFile output(CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!output) return std::nullopt;
    std::wstring commandLine = L"\"" + exe + L"\" " + Widen(args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &info)) {
        ADD_FAILURE() << "cannot start the program, error " << GetLastError();
        return std::nullopt;
    }
    CloseHandle(info.hThread);
    const CUniqueHandle process(info.hProcess);
    if (WaitForSingleObject(process.get(), kRunLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 99);
        WaitForSingleObject(process.get(), 10000);
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

void RunSwitchFirst(CToolSetup& s) {
    const std::string output = s.Root() / "first.txt";
    ASSERT_EQ(RunProgram(s.m_strExe, "/switch", output), std::optional<DWORD>(0)) << ReadBytes(output).value_or("");
}

// KELOⅡ 6.0 installed over 5.0 in the same folder while the icons were switched.
void UpdatedInPlace(CToolSetup& s) {
    RunSwitchFirst(s);
    s.Registry().SetCurVer("6.0");
    s.Registry().SetDrawing("6.0", s.m_strDrawingFolder);
}

std::string Written(const CToolSetup& s) {
    return s.m_strProgramFolder + "\\KELO2\\v" + s.m_strVersion + "_Written.lst";
}

// A bitmap whose headers name the same width and height, with bytes no reader looks at behind
// its pixels: whole, of the installed size, and yet a file of another length.
std::string Padded(const std::string& bitmap) {
    return bitmap + std::string(1000, '\0');
}

struct CRow {
    const char* name;
    std::function<void(CToolSetup&)> arrange;         // before the run
    std::function<void(CToolSetup&, CHolds&)> hold;   // held while the run runs
    std::function<std::wstring(CToolSetup&)> wideExe; // the program's path, where only a wide call can name it
    const char* args;
    DWORD exitCode;
    std::vector<std::string> says;    // in the output or the log
    std::vector<std::string> saysNot; // in neither
    std::function<void(const CToolSetup&, const CBefore&)> check = NothingChanged;
    std::function<void(CToolSetup&)> afterRun = {}; // before the check: the surroundings put back
    CSetupOptions options = {};
};

// The long program folder: its backup list's staged copy (the folder, then 49 characters) is past
// the 259 a path may have, and the bitmaps staged beside it (36 characters) are not.
const std::string kLongParent = "C:\\diagnose-long";
CSetupOptions LongFolder() {
    CSetupOptions options;
    options.programFolderPath = kLongParent + "\\" + std::string(216 - kLongParent.size() - 1, 'p');
    return options;
}

std::vector<CRow> Rows() {
    const std::string notInstalledWords = "インストール先が見つかりません";
    std::vector<CRow> rows;
    rows.push_back({"program folder name outside Shift-JIS: /switch",
                    {},
                    [](CToolSetup& s, CHolds&) { RenameToNotShiftJis(s.m_strProgramFolder); },
                    [](CToolSetup& s) { return RenamedPath(s.m_strProgramFolder) + L"\\Tessival.exe"; },
                    "/switch",
                    0xD0 | 0x04 | 0x02, // nor can the log be written there
                    {"本ツールのフォルダー（", "Shift-JISで表せない文字", "何も変更しませんでした。"},
                    {"IconIDMap.csvを開けません"},
                    NothingChanged,
                    [](CToolSetup& s) { RenameBack(s.m_strProgramFolder); }});
    rows.push_back({"program folder name outside Shift-JIS: /status",
                    {},
                    [](CToolSetup& s, CHolds&) { RenameToNotShiftJis(s.m_strProgramFolder); },
                    [](CToolSetup& s) { return RenamedPath(s.m_strProgramFolder) + L"\\Tessival.exe"; },
                    "/status",
                    0x20,
                    {"本ツールのフォルダー（", "state=foldername"},
                    {"IconIDMap.csv"},
                    NothingChanged,
                    [](CToolSetup& s) { RenameBack(s.m_strProgramFolder); }});
    rows.push_back(
        {"Drawing folder name outside Shift-JIS",
         {},
         [](CToolSetup& s, CHolds&) {
             RenameToNotShiftJis(s.m_strDrawingFolder);
             const std::wstring value = RenamedPath(s.m_strDrawingFolder);
             ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Morvane\\ORTHAVEN KELO2\\5.0\\Drawing", nullptr,
                                       REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                       ERROR_SUCCESS);
         },
         {},
         "/switch",
         0xD0 | 0x02,
         {"KELOⅡのDrawingフォルダー（", "Shift-JISで表せない文字"},
         {notInstalledWords},
         NothingChanged,
         [](CToolSetup& s) { RenameBack(s.m_strDrawingFolder); }});
    rows.push_back({"path too long (206)",
                    {},
                    {},
                    {},
                    "/switch",
                    0x30 | 0x02,
                    {"パスが長すぎます", "本ツールを短い名前のフォルダー"},
                    {"エラー 206）"},
                    [](const CToolSetup& s, const CBefore& before) {
                        NothingChanged(s, before);
                        EXPECT_FALSE(s.BackupExists());
                    },
                    [](CToolSetup&) {},
                    LongFolder()});
    // The installed bitmap is longer than its old look: the write would have shrunk it.
    rows.push_back({"KELOⅡ holds a bitmap mapped, old look shorter (1224)",
                    [](CToolSetup& s) {
                        const std::string grown = Padded(s.m_originals[0].at(kHeld));
                        WriteBytes(s.InstalledFolder(16) + "\\" + kHeld, grown);
                        s.m_originals[0][kHeld] = grown;
                    },
                    [](CToolSetup& s, CHolds& h) { h.Map(s.InstalledFolder(16) + "\\" + kHeld); },
                    {},
                    "/switch",
                    0x40 | 0x08,
                    {"ICON16\\" + kHeld + " をKELOⅡが開いています。KELOⅡを終了してから"},
                    {"エラー 1224"},
                    [](const CToolSetup& s, const CBefore& before) {
                        // Left whole: never the old look's header over the original's tail.
                        EXPECT_EQ(ReadBytes(s.InstalledFolder(16) + "\\" + kHeld),
                                  before.installed.at("ICON16\\" + kHeld));
                        EXPECT_EQ(s.SwitchedCount().first, s.SwitchedCount().second - 1);
                        EXPECT_EQ(s.LostOriginals(), std::vector<std::string>{});
                    }});
    // Growing a mapped file is allowed: the copy goes through, and the bitmap is the old look whole.
    rows.push_back({"KELOⅡ holds a bitmap mapped, old look longer",
                    [](CToolSetup& s) {
                        const std::string longer = Padded(s.m_oldLook[0].at(kHeld));
                        WriteBytes(s.OldLookFolder(16) + "\\1003.bmp", longer);
                        s.m_oldLook[0][kHeld] = longer;
                    },
                    [](CToolSetup& s, CHolds& h) { h.Map(s.InstalledFolder(16) + "\\" + kHeld); },
                    {},
                    "/switch",
                    0,
                    {},
                    {"エラー 1224"},
                    [](const CToolSetup& s, const CBefore&) {
                        EXPECT_EQ(ReadBytes(s.InstalledFolder(16) + "\\" + kHeld), s.m_oldLook[0].at(kHeld));
                        const auto [switched, total] = s.SwitchedCount();
                        EXPECT_EQ(switched, total);
                    }});
    rows.push_back({"a file named KELO2",
                    [](CToolSetup& s) { WriteBytes(s.m_strProgramFolder + "\\KELO2", "not a folder"); },
                    {},
                    {},
                    "/switch",
                    0x30 | 0x08 | 0x02,
                    {"KELO2 はフォルダーではなくファイルのため"},
                    {"のフォルダーが見つかりません"},
                    [](const CToolSetup& s, const CBefore& before) {
                        NothingChanged(s, before);
                        EXPECT_EQ(ReadBytes(s.m_strProgramFolder + "\\KELO2"), "not a folder");
                    }});
    rows.push_back(
        {"read-only program folder: /catalog",
         [](CToolSetup& s) { ASSERT_TRUE(RunUnixShell("chmod a-w " + ShellQuote(UnixPathOf(s.m_strProgramFolder)))); },
         {},
         {},
         "/catalog",
         0x04,
         {"IconCatalog.html を書き込めません。本ツールのフォルダーに書き込む権限がありません。"},
         {"ディスクの空き容量"},
         [](const CToolSetup& s, const CBefore& before) {
             NothingChanged(s, before);
             EXPECT_FALSE(ReadBytes(s.m_strProgramFolder + "\\IconCatalog.html").has_value());
         },
         [](CToolSetup& s) { RunUnixShell("chmod u+w " + ShellQuote(UnixPathOf(s.m_strProgramFolder))); }});
    const std::string heldRecord = "_Written.lst を他のプログラムが開いています。";
    rows.push_back({"held Written.lst: /switch",
                    RunSwitchFirst,
                    [](CToolSetup& s, CHolds& h) { h.Hold(Written(s)); },
                    {},
                    "/switch",
                    0x30 | 0x02,
                    {heldRecord},
                    {"ウイルス", "KELOⅡを終了"}});
    rows.push_back({"held Written.lst: /restore",
                    RunSwitchFirst,
                    [](CToolSetup& s, CHolds& h) { h.Hold(Written(s)); },
                    {},
                    "/restore",
                    0x60 | 0x02,
                    {heldRecord, "バックアップはそのまま残っています。"},
                    {"ウイルス", "KELOⅡを終了"}});
    const std::string updatedWords = "KELO2フォルダーにあるのはKELOⅡ 5.0 のバックアップで、KELOⅡ 6.0 には使えません。";
    const std::string wrongAdvice = "KELO2フォルダーのあるフォルダーから";
    rows.push_back({"KELOⅡ updated in place while switched: /switch",
                    UpdatedInPlace,
                    {},
                    {},
                    "/switch",
                    0x70 | 0x02,
                    {"切り替えたまま新しいバージョンに更新されています。", updatedWords},
                    {wrongAdvice}});
    rows.push_back({"KELOⅡ updated in place while switched: /restore",
                    UpdatedInPlace,
                    {},
                    {},
                    "/restore",
                    0x50 | 0x02,
                    {"KELOⅡアイコンに戻しませんでした。", updatedWords},
                    {wrongAdvice, "同じフォルダーのTessival.exeで"}});
    // A row whose new ID a number cell shortened: 00205 arrived as 205, looked for as 0205.
    rows.push_back({"new ID that lost its zeros",
                    [](CToolSetup& s) {
                        for (int size : {16, 24})
                            WriteBytes(s.InstalledFolder(size) + "\\00205.bmp", MakeBmp(205, size));
                        WriteBytes(s.Map(), ReadBytes(s.Map()).value_or("") + "1001,旧,205,新\r\n");
                    },
                    {},
                    {},
                    "/switch",
                    0x01,
                    {"00205.bmp : 新ID「0205」のビットマップはありませんが、先頭に0を付けたこのファイルがあります。"},
                    {},
                    [](const CToolSetup& s, const CBefore& before) {
                        for (int size : {16, 24})
                            EXPECT_EQ(ReadBytes(s.InstalledFolder(size) + "\\00205.bmp"),
                                      before.installed.at("ICON" + std::to_string(size) + "\\00205.bmp"));
                        const auto [switched, total] = s.SwitchedCount();
                        EXPECT_EQ(switched, total);
                    }});
    return rows;
}

TEST(Diagnosis, EveryStopNamesItsRealCause) {
    for (const CRow& row : Rows()) {
        if (!CaseChosen("TESSIVAL_CASE", row.name)) continue;
        SCOPED_TRACE(row.name);
        const int failuresBefore = FailuresSoFar();
        {
            CToolSetup setup(row.options);
            if (row.arrange) row.arrange(setup);
            const CBefore before = Snapshot(setup);
            const std::string outputPath = setup.Root() / "output.txt";
            std::optional<DWORD> code;
            {
                CHolds holds;
                if (row.hold) row.hold(setup, holds);
                code = row.wideExe ? RunProgramWide(row.wideExe(setup), row.args, outputPath)
                                   : RunProgram(setup.m_strExe, row.args, outputPath);
            }
            if (row.afterRun) row.afterRun(setup);
            const std::string output = ReadBytes(outputPath).value_or("(no output)");
            const std::string log = ReadBytes(setup.Log()).value_or("");
            ASSERT_TRUE(code) << "the program did not end within " << kRunLimitMs << " ms";
            EXPECT_EQ(*code, row.exitCode) << output;
            for (const std::string& words : row.says)
                EXPECT_TRUE(output.find(words) != std::string::npos || log.find(words) != std::string::npos)
                    << "neither the output nor the log says: " << words << "\noutput:\n"
                    << output << "log:\n"
                    << log;
            for (const std::string& words : row.saysNot) {
                EXPECT_EQ(output.find(words), std::string::npos) << "the output says: " << words << "\n" << output;
                EXPECT_EQ(log.find(words), std::string::npos) << "the log says: " << words << "\n" << log;
            }
            if (row.check) row.check(setup, before);
        }
        if (row.options.programFolderPath.rfind(kLongParent, 0) == 0) RemoveTree(kLongParent);
        if (FailuresSoFar() != failuresBefore) ADD_FAILURE() << "row failed: " << row.name;
    }
}

// The dialog makes KELO2 when it opens, and takes it away again when nothing was put in it.
TEST(Diagnosis, DialogLeavesNoEmptyKelo2) {
    CToolSetup setup;
    const std::string kelo2 = setup.m_strProgramFolder + "\\KELO2";
    {
        CTool tool(setup);
        ASSERT_TRUE(tool.Started());
        ASSERT_TRUE(tool.Run().WaitUntilIdle());
        EXPECT_TRUE(tool.Close());
    }
    EXPECT_EQ(GetFileAttributesA(kelo2.c_str()), INVALID_FILE_ATTRIBUTES) << "after opening and closing";
    // A switch with nothing to copy stops before any backup: no KELO2 either.
    WriteBytes(setup.Map(), "旧ID,旧名称,新ID,新名称\r\n");
    {
        CTool tool(setup);
        ASSERT_TRUE(tool.Started());
        EXPECT_NE(tool.RunToEnd(IDC_SWITCH_BUTTON), "");
        EXPECT_TRUE(tool.Close());
    }
    EXPECT_EQ(GetFileAttributesA(kelo2.c_str()), INVALID_FILE_ATTRIBUTES) << "after a switch with no rows";
}

// One stamped line per run, from the command line and the dialog alike; a history that would grow
// past its cap becomes the older half, and a new one begins.
TEST(Diagnosis, HistoryKeepsOneStampedLinePerRunWithinItsCap) {
    CToolSetup setup;
    const std::string history = setup.m_strProgramFolder + "\\TessivalHistory.log";
    const std::string older = setup.m_strProgramFolder + "\\TessivalHistory.old.log";
    RunSwitchFirst(setup);
    {
        CTool tool(setup);
        ASSERT_TRUE(tool.Started());
        EXPECT_EQ(tool.RunToEnd(IDC_RESTORE_BUTTON), kText114);
        EXPECT_TRUE(tool.Close());
    }
    std::vector<std::string> lines = Lines(ReadBytes(history).value_or(""));
    ASSERT_EQ(lines.size(), 2u) << ReadBytes(history).value_or("(no history)");
    std::string problem;
    EXPECT_EQ(WithoutStamp(lines[0], &problem),
              "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 24件、見つからない 0件、失敗 0件、終了コード 0");
    EXPECT_EQ(problem, "");
    // The dialog's line has the same shape, with the code the same run from a script would end with.
    ASSERT_EQ(lines[1].rfind("[画面] ", 0), 0u) << lines[1];
    const std::string dialogLine = WithoutStamp("[/restore]" + lines[1].substr(std::string("[画面]").size()), &problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(dialogLine.rfind("[/restore] KELOⅡアイコンへの切り替え: コピー ", 0), 0u) << lines[1];
    EXPECT_TRUE(dialogLine.ends_with("、失敗 0件、終了コード 0")) << lines[1];

    // Nearly full: the next line goes into a new history, and the full one is kept as the older half.
    const std::string full = std::string(64 * 1024 - 10, 'x') + "\r\n";
    WriteBytes(history, full);
    WriteBytes(older, "the half before");
    const std::string output = setup.Root() / "held.txt";
    {
        // A stop has its box's text on the run's line.
        CHolds holds;
        holds.Hold(setup.InstalledFolder(24) + "\\" + kHeld);
        EXPECT_EQ(RunProgram(setup.m_strExe, "/switch", output), std::optional<DWORD>(0x40 | 0x08));
    }
    EXPECT_EQ(ReadBytes(older), full);
    lines = Lines(ReadBytes(history).value_or(""));
    ASSERT_EQ(lines.size(), 1u) << ReadBytes(history).value_or("(no history)");
    EXPECT_NE(lines[0].find("終了コード 72　KELOアイコンへの切り替えに失敗しました。 ICON24\\" + kHeld +
                            " が他のプログラムで使用中です。"),
              std::string::npos)
        << lines[0];
}

} // namespace
} // namespace tessival::test
