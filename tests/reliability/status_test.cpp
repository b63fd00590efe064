// What an administrator asks of a seat, against the real program with its output in a file: the
// table of seat states for /status (each built by the program's own runs where it can be, then
// the report, its last line, the exit code, and nothing changed anywhere); the report in the
// console of the program that started it; /verify on a whole and on a damaged backup; and the
// catalogue of every bitmap.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"
#include "support/folder_walk.h"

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

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Everything a question must leave as it was: the program folder (the log, KELO2 and the map
// included), the installation, the tool's registry record and the installation's keys.
struct CSeat {
    std::map<std::string, std::string> program, installed, record, install;
    bool operator==(const CSeat&) const = default;
};

CSeat SeatOf(const CToolSetup& s) {
    CSeat seat;
    ReadTree(s.m_strProgramFolder, "", seat.program);
    ReadTree(s.m_strDrawingFolder, "", seat.installed);
    seat.record = RegistryTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessival");
    seat.install = RegistryTree(HKEY_LOCAL_MACHINE, kInstallKey);
    return seat;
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
// no look at the folder's entries would see) ends with 144 and names it; only the log and its line
// in the history are written, and the output says what the log says.
TEST(Verify, AWholeBackupAndOneChangedAtItsSize) {
    struct {
        const char* name;
        bool damage;
        DWORD code;
    } const cases[] = {{"whole", false, 0}, {"one file changed at its size", true, 0x90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CToolSetup setup;
        Switch(setup);
        const std::string file = setup.BackupFolder(24) + "\\02007.bmp";
        if (c.damage) {
            std::string bytes = ReadBytes(file).value_or("");
            bytes[bytes.size() / 2] ^= 0x40;
            WriteBytes(file, bytes);
        }
        CSeat before = SeatOf(setup);
        EXPECT_EQ(RunTool(setup, "/verify"), c.code);
        CSeat after = SeatOf(setup);
        const std::string log = after.program["Tessival.log"];
        const std::string history = after.program["TessivalHistory.log"];
        for (const char* written : {"Tessival.log", "TessivalHistory.log"}) {
            before.program.erase(written);
            after.program.erase(written);
        }
        ExpectSame(before, after);
        EXPECT_EQ(ReadBytes(Output(setup)).value_or(""), log) << "the output is not the log";
        const std::vector<std::string> lines = Lines(log);
        ASSERT_FALSE(lines.empty());
        if (c.damage) {
            ASSERT_EQ(lines.size(), 2u) << log;
            EXPECT_EQ(lines[0], "KELO2\\v5.0_ICON24\\02007.bmp : 中身が一覧と違います。");
        }
        std::string problem;
        const std::string summary = WithoutStamp(lines.back(), &problem);
        EXPECT_EQ(problem, "");
        EXPECT_EQ(summary, "[/verify] KELOⅡのバックアップの確認: ファイル 30件、壊れている " +
                               std::string(c.damage ? "1" : "0") + "件、読めない 0件、終了コード " +
                               std::to_string(c.code));
        EXPECT_TRUE(history.ends_with(lines.back() + "\r\n")) << "the history's last line:\n" << history;
    }
}

// The catalogue lists every bitmap of the installed and the KELO folders with its ID, both sizes
// side by side, a size it lacks left blank, and nothing else is written.
TEST(Catalog, EveryBitmapOfBothFoldersWithItsIdAndNothingElseChanges) {
    CToolSetup setup;
    DeleteFileA((setup.OldLookFolder(24) + "\\1000.bmp").c_str());
    const CSeat before = SeatOf(setup);
    EXPECT_EQ(RunTool(setup, "/catalog"), 0u);
    CSeat after = SeatOf(setup);
    const std::string page = after.program["IconCatalog.html"];
    after.program.erase("IconCatalog.html");
    ExpectSame(before, after);

    const auto row = [](const std::string& folder16, const std::string& folder24, const std::string& id) {
        const auto cell = [&](const std::string& folder) {
            return folder.empty() ? std::string("<TD></TD>") : "<TD><IMG src=\"" + folder + "\\" + id + ".bmp\"></TD>";
        };
        return "<TR>" + cell(folder16) + cell(folder24) + "<TD>" + id + "</TD></TR>\r\n";
    };
    std::string expected = "<HTML><CENTER><TABLE border=\"3\">\r\n<TR><TD align=\"center\" colspan=\"3\" "
                           "bgcolor=\"#dfdfdf\">KELOⅡアイコン（新ID）</TD></TR>\r\n";
    for (int i = 0; i < 12; ++i)
        expected += row(setup.InstalledFolder(16), setup.InstalledFolder(24), "0" + std::to_string(2000 + i));
    for (int j = 0; j < 3; ++j)
        expected += row(setup.InstalledFolder(16), setup.InstalledFolder(24), std::to_string(90000 + j));
    expected += "<TR><TD align=\"center\" colspan=\"3\" bgcolor=\"#dfdfdf\">KELOアイコン（旧ID）</TD></TR>\r\n";
    expected += row(setup.OldLookFolder(16), "", "1000");
    for (int i = 1; i < 12; ++i)
        expected += row(setup.OldLookFolder(16), setup.OldLookFolder(24), std::to_string(1000 + i));
    expected += "</TABLE></CENTER></HTML>\r\n";
    EXPECT_EQ(page, expected);
    std::string problem;
    EXPECT_EQ(WithoutStamp(Lines(ReadBytes(Output(setup)).value_or("")).back(), &problem),
              "[/catalog] アイコンの一覧: KELOⅡアイコン 15件、KELOアイコン 12件、終了コード 0");
    EXPECT_EQ(problem, "");
}

} // namespace
} // namespace tessival::test
