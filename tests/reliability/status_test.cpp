// What an administrator asks of a seat, against the real program with its output in a file: the
// table of seat states for /status (each built by the program's own runs where it can be, then
// the report, its last line, the exit code, and nothing changed anywhere); the report in the
// console of the program that started it; /verify's outcomes, each with its code and summary; and
// the catalogue of every bitmap, and the codes of a catalogue not written or with less to list.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"
#include "support/folder_walk.h"
#include "support/hold_open.h"
#include "win/handles.h"

namespace tessival::test {
namespace {

constexpr DWORD kRunLimitMs = 120000;
constexpr char kInstallKey[] = "SOFTWARE\\Morvane\\ORTHAVEN KELO2";

std::string Output(const CToolSetup& s) {
    return s.m_strProgramFolder + "\\..\\output.txt";
}

// Runs the program with args and its output in a file, as a deployment tool does; its exit code
// (the test fails when it does not end in time or shows a window).
DWORD RunTool(CToolSetup& s, const std::string& args) {
    CCommandLineRun run(s.m_strExe, args, Output(s));
    std::vector<std::string> windows;
    const std::optional<DWORD> code = run.WaitForExit(kRunLimitMs, &windows);
    EXPECT_TRUE(code) << args << " did not end within " << kRunLimitMs << " ms";
    EXPECT_EQ(windows, std::vector<std::string>{}) << args << " showed windows";
    return code.value_or(9999);
}

void ExpectSame(const CSeat& before, const CSeat& after) {
    EXPECT_TRUE(before.program == after.program) << "the program folder changed";
    EXPECT_TRUE(before.installed == after.installed) << "the installation changed";
    EXPECT_TRUE(before.record == after.record) << "the registry record changed";
    EXPECT_TRUE(before.install == after.install) << "the installation's keys changed";
}

void Switch(CToolSetup& s) {
    EXPECT_EQ(RunTool(s, "/switch"), 0u);
}

// Writes bytes over the targets of rows [from, to) in one size, as a reinstall or an update does.
void WriteTargets(CToolSetup& s, int size, int from, int to, const std::function<std::string(int)>& bytes) {
    for (int i = from; i < to; ++i)
        WriteBytes(s.InstalledFolder(size) + "\\0" + std::to_string(2000 + i) + ".bmp", bytes(i));
}

// A switch killed while a virus scanner holds one bitmap of ICON24: the 16-pixel bitmaps are
// switched, the switch waits for the held one, and is killed there. The backup is taken and the
// bitmaps restored first, since the backup would wait for the held bitmap too.
void KillSwitchPartWay(CToolSetup& s) {
    Switch(s);
    EXPECT_EQ(RunTool(s, "/restore"), 0u);
    const std::string held = s.InstalledFolder(24) + "\\02005.bmp";
    CUniqueFile hold(CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(hold) << held;
    CCommandLineRun run(s.m_strExe, "/switch", Output(s));
    const auto sixteenSwitched = [&] {
        for (const auto& [name, bytes] : s.m_oldLook[0])
            if (ReadBytes(s.InstalledFolder(16) + "\\" + name) != bytes) return false;
        return true;
    };
    EXPECT_TRUE(WaitUntil(sixteenSwitched, 60000)) << "the 16-pixel bitmaps were not switched within 60 s";
    run.Kill();
    hold.reset();
}

struct CSeatCase {
    const char* name;
    std::function<void(CToolSetup&)> arrange;
    DWORD code;
    // Lines the report must hold whole, given the setup; its last line follows.
    std::function<std::vector<std::string>(const CToolSetup&)> lines;
    const char* pairs; // the last line up to " time="
};

std::string Targets(int oldLook, int original, int newer) {
    return "対応表（IconIDMap.csv）の切り替え先 24件: KELOアイコン " + std::to_string(oldLook) + "件、元のアイコン " +
           std::to_string(original) + "件、新しい元のアイコン " + std::to_string(newer) + "件、ファイルなし 0件";
}

std::string Installation(const CToolSetup& s) {
    return "KELOⅡ 5.0 のDrawingフォルダー: " + s.m_strDrawingFolder;
}

std::string WholeBackup(const CToolSetup& s) {
    return "バックアップ: " + s.BackupFolder(16) + " と ICON24（一覧と一致しています）";
}

const char kRecordSwitched[] = "切り替えの記録: 切り替え済みです。";

std::vector<CSeatCase> SeatCases() {
    return {
        {"fresh",
         {},
         0,
         [](const CToolSetup& s) {
             return std::vector<std::string>{Installation(s), "切り替えの記録: ありません。", Targets(0, 24, 0),
                                             "バックアップ: ありません。",
                                             "状態: KELOⅡのアイコンのままです。バックアップはまだありません。"};
         },
         "code=0 state=notswitched version=5.0 record=none map=read targets=24 oldlook=0 original=24 newer=0 "
         "missing=0 backup=none damaged=0"},
        {"switched", Switch, 1,
         [](const CToolSetup& s) {
             return std::vector<std::string>{Installation(s), kRecordSwitched, Targets(24, 0, 0), WholeBackup(s),
                                             "状態: KELOアイコンに切り替わっています。"};
         },
         "code=1 state=switched version=5.0 record=switched map=read targets=24 oldlook=24 original=0 newer=0 "
         "missing=0 backup=whole damaged=0"},
        {"restored",
         [](CToolSetup& s) {
             Switch(s);
             EXPECT_EQ(RunTool(s, "/restore"), 0u);
         },
         2,
         [](const CToolSetup& s) {
             return std::vector<std::string>{Installation(s), "切り替えの記録: 切り替えていません。", Targets(0, 24, 0),
                                             WholeBackup(s),
                                             "状態: KELOⅡのアイコンです。元のアイコンのバックアップがあります。"};
         },
         "code=2 state=backupkept version=5.0 record=notswitched map=read targets=24 oldlook=0 original=24 newer=0 "
         "missing=0 backup=whole damaged=0"},
        // The switch goes through the 24-pixel bitmaps in no set order, and their bytes are whatever
        // the kill left: every target of the record it left in progress (or of the copy that gave up
        // on the held bitmap) is the tool's, so all 24 count as written, none as an original.
        {"a switch killed part-way", KillSwitchPartWay, 3,
         [](const CToolSetup& s) {
             return std::vector<std::string>{
                 Installation(s), kRecordSwitched, WholeBackup(s),
                 "状態: 途中まで切り替わっています。/switch か /restore をもう一度実行してください。"};
         },
         "code=3 state=partly version=5.0 record=switched map=read targets=24 oldlook=24 original=0 newer=0 "
         "missing=0 backup=whole damaged=0"},
        // Besides the update of six 16-pixel targets, the map's second row now names another old
        // look, and the first row's 24-pixel old look was redrawn in KELO: their 24-pixel targets are
        // still what the tool wrote, which their bytes alone no longer say.
        {"after a KELOⅡ update, before the next switch",
         [](CToolSetup& s) {
             Switch(s);
             WriteTargets(s, 16, 0, 6, [](int i) { return MakeBmp(5000000u + static_cast<unsigned>(i), 16); });
             WriteBytes(s.OldLookFolder(24) + "\\1000.bmp", MakeBmp(6000000u, 24));
             for (const int size : {16, 24}) WriteBytes(s.OldLookFolder(size) + "\\1901.bmp", MakeBmp(6000001u, size));
             std::string map = ReadBytes(s.Map()).value_or("");
             const std::size_t row = map.find("\r\n1001,");
             ASSERT_NE(row, std::string::npos) << map;
             map.replace(row + 2, 4, "1901");
             WriteBytes(s.Map(), map);
         },
         4,
         [](const CToolSetup& s) {
             return std::vector<std::string>{
                 Installation(s),
                 kRecordSwitched,
                 Targets(18, 0, 6),
                 WholeBackup(s),
                 "状態: KELOⅡの更新で新しくなったアイコンが、まだバックアップに取り込まれていません。",
                 "次の /switch か /restore で取り込まれます。"};
         },
         "code=4 state=neweroriginals version=5.0 record=switched map=read targets=24 oldlook=18 original=0 newer=6 "
         "missing=0 backup=whole damaged=0"},
        {"the map unreadable",
         [](CToolSetup& s) {
             Switch(s);
             WriteBytes(s.Map(), ReadBytes(s.Map()).value_or("") + "1000,a,2000\r\n");
         },
         6,
         [](const CToolSetup& s) {
             return std::vector<std::string>{
                 Installation(s), kRecordSwitched,
                 "対応表（IconIDMap.csv）を読み込めないため、切り替え先を数えられません。14行目の項目が4つ未満です。"
                 "「旧ID,旧名称,新ID,新名称」の4つを書いてください。",
                 WholeBackup(s),
                 "状態: 対応表（IconIDMap.csv）を読み込めないため、記録とバックアップだけでお答えしています。"};
         },
         "code=6 state=mapunreadable version=5.0 record=switched map=unreadable backup=whole damaged=0"},
        {"CurVer missing",
         [](CToolSetup& s) {
             Switch(s);
             RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kInstallKey, "CurVer");
         },
         16,
         [](const CToolSetup&) {
             return std::vector<std::string>{
                 "KELOⅡのインストール先が見つかりません。レジストリにCurVerの値がありません。",
                 "状態: KELOⅡのインストール先が見つからないため、お答えできません。"};
         },
         "code=16 state=noinstallation version= reason=curver"},
        {"the Drawing value missing",
         [](CToolSetup& s) {
             Switch(s);
             RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kInstallKey) + "\\" + s.m_strVersion).c_str());
         },
         16,
         [](const CToolSetup&) {
             return std::vector<std::string>{
                 "KELOⅡのインストール先が見つかりません。レジストリにKELOⅡ 5.0 のDrawingフォルダーの値がありません。",
                 "状態: KELOⅡのインストール先が見つからないため、お答えできません。"};
         },
         "code=16 state=noinstallation version=5.0 reason=drawing"},
        {"neither ICON16 nor ICON24 in the Drawing folder",
         [](CToolSetup& s) {
             Switch(s);
             for (const int size : {16, 24}) RemoveTree(s.InstalledFolder(size));
         },
         16,
         [](const CToolSetup& s) {
             return std::vector<std::string>{"KELOⅡのインストール先が見つかりません。Drawingフォルダー（" +
                                                 s.m_strDrawingFolder + "）にICON16もICON24もありません。",
                                             "状態: KELOⅡのインストール先が見つからないため、お答えできません。"};
         },
         "code=16 state=noinstallation version=5.0 reason=iconfolders"},
        {"a backup of an earlier version, with no list",
         [](CToolSetup& s) {
             Switch(s);
             for (const int size : {16, 24}) DeleteFileA((s.BackupFolder(size) + "\\TessivalBackup.lst").c_str());
         },
         1,
         [](const CToolSetup& s) {
             return std::vector<std::string>{Installation(s), kRecordSwitched, Targets(24, 0, 0),
                                             "バックアップ: " + s.BackupFolder(16) +
                                                 " と ICON24（以前の版のバックアップで、一覧がありません）",
                                             "状態: KELOアイコンに切り替わっています。"};
         },
         "code=1 state=switched version=5.0 record=switched map=read targets=24 oldlook=24 original=0 newer=0 "
         "missing=0 backup=unlisted damaged=0"},
        {"a backup damaged",
         [](CToolSetup& s) {
             Switch(s);
             const std::string file = s.BackupFolder(16) + "\\02003.bmp";
             WriteBytes(file, ReadBytes(file).value_or("").substr(0, 10));
         },
         5,
         [](const CToolSetup& s) {
             return std::vector<std::string>{
                 Installation(s), kRecordSwitched, Targets(24, 0, 0),
                 "バックアップ: " + s.BackupFolder(16) + " と ICON24（一覧と一致しないファイルが 1件あります）",
                 "状態: バックアップが一覧と一致しません。/verify で壊れたファイルを確かめてください。"};
         },
         "code=5 state=backupdamaged version=5.0 record=switched map=read targets=24 oldlook=24 original=0 newer=0 "
         "missing=0 backup=damaged damaged=1"},
    };
}

// The last line's time= and computer= pairs checked, as the summary's stamp is.
void ExpectStampPairs(const std::string& last) {
    const std::size_t time = last.find(" time="), computer = last.find(" computer=");
    ASSERT_NE(time, std::string::npos) << last;
    ASSERT_NE(computer, std::string::npos) << last;
    ASSERT_LT(time, computer) << last;
    std::string problem;
    WithoutStamp("[/status] " + last.substr(time + 6, computer - time - 6) + " " + last.substr(computer + 10) + " .",
                 &problem);
    EXPECT_EQ(problem, "") << last;
}

TEST(Status, EverySeatStateHasItsCodeReportAndLastLineAndNothingChanges) {
    for (const CSeatCase& c : SeatCases()) {
        if (!CaseChosen("TESSIVAL_STATUS_CASE", c.name)) continue;
        SCOPED_TRACE(c.name);
        CToolSetup setup;
        if (c.arrange) c.arrange(setup);
        const CSeat before = SeatOf(setup);
        EXPECT_EQ(RunTool(setup, "/status"), c.code);
        ExpectSame(before, SeatOf(setup));
        const std::string output = ReadBytes(Output(setup)).value_or("");
        const std::vector<std::string> lines = Lines(output);
        ASSERT_FALSE(lines.empty()) << "no output";
        for (const std::string& line : c.lines(setup))
            EXPECT_TRUE(std::find(lines.begin(), lines.end(), line) != lines.end())
                << "the report lacks: " << line << "\n"
                << output;
        const std::string& last = lines.back();
        EXPECT_EQ(last.rfind(std::string(c.pairs) + " ", 0), 0u) << last;
        ExpectStampPairs(last);
        for (const char ch : last) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "not ASCII: " << last;
    }
}

// Started from a console with no redirection, as from cmd: the report goes to the console of the
// program that started it, in that console's characters.
TEST(Status, TheReportGoesToTheParentsConsole) {
    CToolSetup setup;
    // A console of its own, with a screen to read back, in place of the one Wine gave it.
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << "no console for the test, error " << GetLastError();
    const HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    CCommandLineRun run(setup.m_strExe, "/status");
    const std::optional<DWORD> code = run.WaitForExit(kRunLimitMs);
    ASSERT_TRUE(code) << "/status did not end within " << kRunLimitMs << " ms";
    EXPECT_EQ(*code, 0u);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    std::wstring text;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring line(info.dwSize.X, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, line.data(), info.dwSize.X, COORD{0, y}, &read);
        line.resize(line.find_last_not_of(L' ') + 1);
        text += line + L"\n";
    }
    CloseHandle(screen);
    FreeConsole();
    EXPECT_NE(text.find(L"状態: KELOⅡのアイコンのままです。"), std::wstring::npos);
    EXPECT_NE(text.find(L"code=0 state=notswitched"), std::wstring::npos);
}

// /verify reads the whole backup: a whole one ends with 0, one file changed at its old size (which
// no look at the folder's entries would see) ends with 144 and names it, a file it cannot read
// with 8; with no CurVer it ends with 16, with no backup with 80, and a log it cannot write adds 4.
// Only the log and its line in the history are written, and the output says what the log says.
TEST(Verify, EveryOutcomeHasItsCodeAndSummary) {
    const std::string damagedFile = "KELO2\\v5.0_ICON24\\02007.bmp";
    struct CCase {
        const char* name;
        bool switched; // first, to take the backup
        std::function<void(CToolSetup&)> arrange;
        const char* held; // a file of the program folder held open with no sharing during the run
        DWORD code;
        int files, damaged, unreadable;
    };
    const CCase cases[] = {
        {"whole", true, {}, nullptr, 0, 30, 0, 0},
        {"one file changed at its size", true,
         [&](CToolSetup& s) {
             const std::string file = s.m_strProgramFolder + "\\" + damagedFile;
             std::string bytes = ReadBytes(file).value_or("");
             bytes[bytes.size() / 2] ^= 0x40;
             WriteBytes(file, bytes);
         },
         nullptr, 0x90, 30, 1, 0},
        {"a file held by another program", true, {}, "KELO2\\v5.0_ICON24\\02007.bmp", 0x08, 30, 0, 1},
        {"the log held by another program", true, {}, "Tessival.log", 0x04, 30, 0, 0},
        {"CurVer missing", true, [](CToolSetup&) { RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kInstallKey, "CurVer"); },
         nullptr, 0x10, 0, 0, 0},
        {"no backup", false, {}, nullptr, 0x50, 0, 0, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CToolSetup setup;
        if (c.switched) Switch(setup);
        if (c.arrange) c.arrange(setup);
        CSeat before = SeatOf(setup);
        DWORD code = 0;
        {
            CUniqueFile held;
            if (c.held) held = HoldOpen(setup.m_strProgramFolder + "\\" + c.held);
            code = RunTool(setup, "/verify");
        }
        EXPECT_EQ(code, c.code);
        CSeat after = SeatOf(setup);
        const std::string log = after.program["Tessival.log"];
        const std::string history = after.program["TessivalHistory.log"];
        const bool logWritten = !(c.code & 0x04);
        if (!logWritten) EXPECT_EQ(log, before.program["Tessival.log"]) << "the log held open was written";
        for (const char* written : {"Tessival.log", "TessivalHistory.log"}) {
            before.program.erase(written);
            after.program.erase(written);
        }
        ExpectSame(before, after);
        const std::string output = ReadBytes(Output(setup)).value_or("");
        if (logWritten) EXPECT_EQ(output, log) << "the output is not the log";
        const std::vector<std::string> lines = Lines(output);
        ASSERT_FALSE(lines.empty());
        if (c.damaged + c.unreadable > 0) {
            ASSERT_EQ(lines.size(), 2u) << output;
            EXPECT_EQ(lines[0].rfind(damagedFile + " : ", 0), 0u) << lines[0];
        }
        if (c.damaged > 0) EXPECT_EQ(lines[0], damagedFile + " : 中身が一覧と違います。");
        std::string problem;
        const std::string summary = WithoutStamp(lines.back(), &problem);
        EXPECT_EQ(problem, "");
        EXPECT_EQ(summary, "[/verify] KELOⅡのバックアップの確認: ファイル " + std::to_string(c.files) +
                               "件、壊れている " + std::to_string(c.damaged) + "件、読めない " +
                               std::to_string(c.unreadable) + "件、終了コード " + std::to_string(c.code));
        if (c.code == 0 || c.code == 0x90)
            EXPECT_TRUE(history.ends_with(lines.back() + "\r\n")) << "the history's last line:\n" << history;
    }
}

// ---- the catalogue ----

// The path a file URL of the page names, as CP932 bytes, or why it is no URL a browser loads
// whatever the page's charset: it must be ASCII, with the path's UTF-8 bytes percent-encoded.
std::string PathOfUrl(const std::string& url) {
    const std::string scheme = "file:///";
    if (url.rfind(scheme, 0) != 0) return "(not a drive's file URL: " + url + ")";
    std::string utf8;
    for (std::size_t i = scheme.size(); i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '#' || c == '?' || c == '\\' || c == '&')
            return "(a byte " + std::to_string(c) + " left as it is in " + url + ")";
        if (c == '%') {
            if (i + 2 >= url.size()) return "(a cut %XX in " + url + ")";
            utf8 += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            utf8 += c == '/' ? '\\' : static_cast<char>(c);
        }
    }
    const int n =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return "(no UTF-8 in " + url + ")";
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    std::string ansi(wide.size() * 2, '\0');
    ansi.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_ACP, 0, wide.data(), n, ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr)));
    return ansi;
}

// A cell's content as text: an image as "[its path]", a line break as " / ", other tags dropped.
std::string CellText(const std::string& html) {
    std::string text;
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] != '<') {
            text += html[i++];
            continue;
        }
        const std::size_t close = html.find('>', i);
        const std::string tag = html.substr(i + 1, close - i - 1);
        if (tag.rfind("IMG src=\"", 0) == 0) text += "[" + PathOfUrl(tag.substr(9, tag.find('"', 9) - 9)) + "]";
        if (tag == "BR") text += " / ";
        i = close + 1;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The page's sections, by their heading: each data row of its table as its cells' texts joined
// by " | ", a row or cell marked switched (class "sw") starting with "*".
std::map<std::string, std::vector<std::string>> PageSections(const std::string& page) {
    std::map<std::string, std::vector<std::string>> sections;
    for (std::size_t h = page.find("<H2>"); h != std::string::npos;) {
        const std::size_t titleEnd = page.find("</H2>", h);
        const std::size_t next = page.find("<H2>", titleEnd);
        auto& rows = sections[page.substr(h + 4, titleEnd - h - 4)];
        const std::string body = page.substr(titleEnd, next == std::string::npos ? std::string::npos : next - titleEnd);
        for (std::size_t tr = body.find("<TR"); tr != std::string::npos; tr = body.find("<TR", tr + 1)) {
            const std::size_t trEnd = body.find("</TR>", tr);
            const std::string row = body.substr(tr, trEnd - tr);
            std::string cells;
            bool any = false;
            for (std::size_t td = row.find("<TD"); td != std::string::npos; td = row.find("<TD", td + 1)) {
                const std::size_t open = row.find('>', td);
                const std::string tag = row.substr(td, open - td);
                const std::string text = CellText(row.substr(open + 1, row.find("</TD>", open) - open - 1));
                cells += (any ? " | " : "") + std::string(tag.find(" sw") != std::string::npos ? "*" : "") + text;
                any = true;
            }
            if (any) rows.push_back((row.rfind("<TR class=\"sw\">", 0) == 0 ? "*" : "") + cells);
        }
        h = next;
    }
    return sections;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// A Unix path in a file URL: the test's folders hold no byte that needs more than a space's
// encoding.
std::string Quoted(const std::string& s) {
    std::string out;
    for (const char c : s) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

// The catalogue of a switched seat, with a map that names bitmaps of both sizes: each row's old
// look beside the bitmap it replaces (the backup's, where the target is switched) with both
// names, switched targets marked; then the bitmaps no row names, in ID order; nothing else
// written. Headless Chromium loads every image of the page and takes its picture.
TEST(Catalog, SwitchedSeatRowsSideBySideThenWhatNoRowNames) {
    CSetupOptions options;
    // Spaces, "#" and a trail byte 5C in a path: its URL must still name it.
    options.programFolderName = "ツール 表#1";
    CToolSetup setup(options);
    DeleteFileA((setup.OldLookFolder(24) + "\\1000.bmp").c_str());
    for (int size : {16, 24}) {
        // Old looks and installed bitmaps no row names, whose order as text is not their IDs'.
        for (const char* id : {"5000", "777", "0900"})
            WriteBytes(setup.OldLookFolder(size) + "\\" + id + ".bmp", MakeBmp(3000u + std::stoul(id), size));
        WriteBytes(setup.InstalledFolder(size) + "\\100000.bmp", MakeBmp(4000u, size));
    }
    EXPECT_EQ(RunTool(setup, "/switch"), 1u) << "1000's 24-pixel old look is missing";
    // A row added since the switch: its target holds KELOⅡ's bitmap.
    for (int size : {16, 24}) {
        WriteBytes(setup.OldLookFolder(size) + "\\1200.bmp", MakeBmp(5000u, size));
        WriteBytes(setup.InstalledFolder(size) + "\\01200.bmp", MakeBmp(6000u, size));
    }
    const std::string map = ReadBytes(setup.Map()).value_or("") + "1200,新しい行,1200,新しい行\r\n";
    WriteBytes(setup.Map(), map);

    const CSeat before = SeatOf(setup);
    EXPECT_EQ(RunTool(setup, "/catalog"), 0u);
    CSeat after = SeatOf(setup);
    const std::string page = after.program["IconCatalog.html"];
    after.program.erase("IconCatalog.html");
    ExpectSame(before, after);
    EXPECT_NE(page.find("<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"),
              std::string::npos);

    const auto image = [](const std::string& folder, const std::string& id) {
        return "[" + folder + "\\" + id + ".bmp]";
    };
    std::vector<std::string> rows;
    const std::vector<std::string> mapLines = Lines(map);
    for (std::size_t line = 1; line < mapLines.size(); ++line) {
        std::vector<std::string> f;
        for (std::size_t start = 0, comma = 0; comma != std::string::npos; start = comma + 1) {
            comma = mapLines[line].find(',', start);
            f.push_back(mapLines[line].substr(start, comma == std::string::npos ? comma : comma - start));
        }
        const std::string newId = "0" + f[2];
        if (f[0] == "1200") {
            rows.push_back(image(setup.OldLookFolder(16), "1200") + " | " + image(setup.OldLookFolder(24), "1200") +
                           " | 1200 | 新しい行 | " + image(setup.InstalledFolder(16), newId) + " | " +
                           image(setup.InstalledFolder(24), newId) + " | 01200 | 新しい行 | ");
            continue;
        }
        const bool only16 = f[0] == "1000";
        rows.push_back("*" + image(setup.OldLookFolder(16), f[0]) + " | " +
                       (only16 ? std::string("なし") : image(setup.OldLookFolder(24), f[0])) + " | " + f[0] + " | " +
                       f[1] + " | " + image(setup.BackupFolder(16), newId) + " | " +
                       image(only16 ? setup.InstalledFolder(24) : setup.BackupFolder(24), newId) + " | " + newId +
                       " | " + f[3] + " | 切り替え済み" + (only16 ? "（16のみ）" : ""));
    }
    const auto grid = [&](const std::string& folder16, const std::string& folder24, const std::string& id) {
        return image(folder16, id) + " " + image(folder24, id) + " / " + id;
    };
    std::string unnamedInstalled, unnamedOldLook;
    for (const char* id : {"90000", "90001", "90002", "100000"})
        unnamedInstalled +=
            (unnamedInstalled.empty() ? "" : " | ") + grid(setup.InstalledFolder(16), setup.InstalledFolder(24), id);
    for (const char* id : {"777", "0900", "5000"})
        unnamedOldLook +=
            (unnamedOldLook.empty() ? "" : " | ") + grid(setup.OldLookFolder(16), setup.OldLookFolder(24), id);
    const std::map<std::string, std::vector<std::string>> expected = {
        {"対応表（IconIDMap.csv）の行", rows},
        {"対応表にないKELOⅡアイコン（新ID）（4件）", {unnamedInstalled}},
        {"対応表にないKELOアイコン（旧ID）（3件）", {unnamedOldLook}},
    };
    EXPECT_EQ(PageSections(page), expected);

    const std::vector<std::string> output = Lines(ReadBytes(Output(setup)).value_or(""));
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0],
              "対応表の行 13件（切り替え済み 12件）、対応表にないKELOⅡアイコン 4件、対応表にないKELOアイコン 3件");
    std::string problem;
    EXPECT_EQ(WithoutStamp(output[1], &problem),
              "[/catalog] アイコンの一覧: KELOⅡアイコン 17件、KELOアイコン 16件、終了コード 0");
    EXPECT_EQ(problem, "");

    // The browser on this side of Wine finds drive C: below the prefix; the rest of each URL
    // stays as the page has it, so every image loads only where its URL names its file.
    const std::string shot = setup.Root() / "shot";
    MakeDirs(shot);
    std::string copy = Replace(page, "file:///C:/", "file://" + Quoted(UnixPathOf("C:\\")));
    copy.insert(copy.rfind("</BODY>"),
                "<SCRIPT>window.onload=function(){var n=0,b=0;for(const i of document.images){n++;"
                "if(!i.complete||i.naturalWidth==0)b++;}document.body.setAttribute('data-images',n);"
                "document.body.setAttribute('data-broken',b);}</SCRIPT>");
    WriteBytes(shot + "\\IconCatalog.html", copy);
    const char* wanted = std::getenv("TESSIVAL_CATALOG_SCREENSHOT");
    const std::string unixShot = UnixPathOf(shot);
    const std::string png = wanted ? std::string(wanted) : unixShot + "/catalog.png";
    const std::string chromium =
        "timeout 60 chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking "
        "--disable-component-update --disable-sync --user-data-dir=" +
        ShellQuote(unixShot + "/profile") + " $([ $(id -u) = 0 ] && echo --no-sandbox) ";
    const std::string url = "file://" + Quoted(unixShot) + "/IconCatalog.html";
    ASSERT_TRUE(RunUnixShell("command -v chromium >/dev/null && " + chromium + "--dump-dom " + ShellQuote(url) + " > " +
                                 ShellQuote(unixShot + "/dom.html") + " 2> " + ShellQuote(unixShot + "/chromium.log") +
                                 " && " + chromium + "--window-size=1100,1000 --screenshot=" + ShellQuote(png) + " " +
                                 ShellQuote(url) + " 2>> " + ShellQuote(unixShot + "/chromium.log"),
                             150000))
        << "headless Chromium (Debian's chromium) did not load the page and take its picture within 150 s: "
        << ReadBytes(shot + "\\chromium.log").value_or("(no log)");
    const std::string dom = ReadBytes(shot + "\\dom.html").value_or("");
    EXPECT_NE(dom.find("data-images=\"" + std::to_string(CountOf(page, "<IMG src=")) + "\" data-broken=\"0\""),
              std::string::npos)
        << "some images did not load: " << dom.substr(0, dom.find('>', dom.find("<body")) + 1);
    EXPECT_EQ(ReadBytes(WindowsPathOf(png)).value_or("").substr(0, 4), "\x89PNG") << png;
}

// Where the record of what the tool wrote is gone (a backup of an earlier version), a target that
// holds its row's old look is marked; a map that cannot be read leaves the rows out and every
// bitmap in the lists of what no row names, and the output says why.
TEST(Catalog, WithoutTheRecordAndWithoutTheMap) {
    const struct {
        const char* name;
        std::function<void(CToolSetup&)> arrange;
        std::size_t rows, marked, unnamedInstalled, unnamedOldLook;
        const char* firstLine;
    } cases[] = {
        {"switched, the record gone",
         [](CToolSetup& s) {
             EXPECT_EQ(RunTool(s, "/switch"), 0u);
             ASSERT_TRUE(DeleteFileA((s.m_strProgramFolder + "\\KELO2\\v5.0_Written.lst").c_str()));
         },
         12, 12, 3, 0,
         "対応表の行 12件（切り替え済み 12件）、対応表にないKELOⅡアイコン 3件、対応表にないKELOアイコン 0件"},
        {"map unreadable",
         [](CToolSetup& s) { WriteBytes(s.Map(), "旧ID,旧名称,新ID,新名称\r\n1000,a,2000,b\r\n1001,c\r\n"); }, 0, 0, 15,
         12,
         "対応表（IconIDMap.csv）を読み込めないため、対応表の行は載せていません。3行目の項目が4つ未満です。"
         "「旧ID,旧名称,新ID,新名称」の4つを書いてください。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CToolSetup setup;
        c.arrange(setup);
        EXPECT_EQ(RunTool(setup, "/catalog"), 0u);
        const auto sections = PageSections(ReadBytes(setup.m_strProgramFolder + "\\IconCatalog.html").value_or(""));
        const auto rows = [&](const std::string& title) {
            const auto section = sections.find(title);
            return section == sections.end() ? std::vector<std::string>{"(no section)"} : section->second;
        };
        const std::vector<std::string> mapRows = rows("対応表（IconIDMap.csv）の行");
        EXPECT_EQ(mapRows.size(), c.rows);
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(mapRows.begin(), mapRows.end(),
                                                         [](const std::string& r) { return r.rfind('*', 0) == 0; })),
                  c.marked);
        const auto cells = [](const std::vector<std::string>& grid) {
            std::size_t n = 0;
            for (const std::string& row : grid) n += CountOf(row, " / ");
            return n;
        };
        EXPECT_EQ(cells(rows("対応表にないKELOⅡアイコン（新ID）（" + std::to_string(c.unnamedInstalled) + "件）")),
                  c.unnamedInstalled);
        EXPECT_EQ(cells(rows("対応表にないKELOアイコン（旧ID）（" + std::to_string(c.unnamedOldLook) + "件）")),
                  c.unnamedOldLook);
        const std::vector<std::string> output = Lines(ReadBytes(Output(setup)).value_or(""));
        ASSERT_EQ(output.size(), 2u);
        EXPECT_EQ(output[0], c.firstLine);
    }
}

// The catalogue's other outcomes: not written (a page held open for good, which stays as it was),
// no installation found (only KELO listed), and nothing to list at all.
TEST(Catalog, APageNotWrittenNoInstallationAndNothingToList) {
    const struct {
        const char* name;
        std::function<void(CToolSetup&)> arrange;
        bool held; // IconCatalog.html, as an older page, held open with no sharing during the run
        DWORD code;
        const char* summary;
    } cases[] = {
        {"the page held by another program",
         {},
         true,
         0x04,
         "[/catalog] アイコンの一覧: KELOⅡアイコン 15件、KELOアイコン 12件、終了コード 4"},
        {"no installation found", [](CToolSetup&) { RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kInstallKey, "CurVer"); },
         false, 0x10, "[/catalog] アイコンの一覧: KELOⅡアイコン 0件、KELOアイコン 12件、終了コード 16"},
        {"no installation and no KELO folder",
         [](CToolSetup& s) {
             RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kInstallKey, "CurVer");
             RemoveTree(s.m_strProgramFolder + "\\KELO");
         },
         false, 0x12, "[/catalog] アイコンの一覧: KELOⅡアイコン 0件、KELOアイコン 0件、終了コード 18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CToolSetup setup;
        if (c.arrange) c.arrange(setup);
        const std::string page = setup.m_strProgramFolder + "\\IconCatalog.html";
        if (c.held) WriteBytes(page, "older page");
        CSeat before = SeatOf(setup);
        DWORD code = 0;
        {
            CUniqueFile held;
            if (c.held) held = HoldOpen(page);
            code = RunTool(setup, "/catalog");
        }
        EXPECT_EQ(code, c.code);
        CSeat after = SeatOf(setup);
        const std::string written = after.program["IconCatalog.html"];
        if (c.held) EXPECT_EQ(written, "older page");
        if (!c.held) EXPECT_EQ(written.find(setup.m_strDrawingFolder), std::string::npos) << "installed bitmaps listed";
        before.program.erase("IconCatalog.html");
        after.program.erase("IconCatalog.html");
        ExpectSame(before, after);
        std::string problem;
        EXPECT_EQ(WithoutStamp(Lines(ReadBytes(Output(setup)).value_or("")).back(), &problem), c.summary);
        EXPECT_EQ(problem, "");
    }
}

} // namespace
} // namespace tessival::test
