// The real program started from a script: /switch and /restore with no window, one table of
// cases, one per outcome. Each case runs with its output redirected into a file, as a deployment
// tool runs it, and checks the exit code, that no visible window came up, the output and the files
// afterwards; then the same case on a fresh installation, clicked in the dialog, must leave the
// same files, all but the log's summary line. The options box, the same text with no box when the
// output is redirected, and a mixed sequence of both roads follow.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "win/handles.h"
#include "reliability/reliability_support.h"
#include "resource.h"
#include "support/folder_walk.h"
#include "support/hold_open.h"
#include "support/shell_association.h"

namespace tessival::test {
namespace {

constexpr DWORD kRunLimitMs = 120000;

struct CHolds {
    std::vector<CUniqueFile> files;
    void Hold(const std::string& path) { files.push_back(HoldOpen(path, HoldAccess::kReadWrite)); }
};

using CArrange = std::function<void(CToolSetup&)>;
using CHold = std::function<void(CToolSetup&, CHolds&)>;
using CCheck = std::function<void(const CToolSetup&)>;

struct CCase {
    const char* name;
    CSetupOptions options;
    CArrange arrange; // before either road starts the program
    CHold hold;       // files held open while the run runs
    const char* args; // the command line after the program's name
    DWORD exitCode;
    const char* summary;          // the log's last line without its CR LF
    CCheck check;                 // the other files after each road's run
    int button;                   // the dialog's road: the button to click, 0 when the dialog offers none
    std::string box;              // and the box its run ends with, whole
    const char* status = nullptr; // the status line once the dialog's run is over, where it is checked
    const char* output = nullptr; // the output's summary where it is not the log's (a log not written)
    bool checkDialog = true;      // the check holds after the dialog's run too (it makes KELO2 at its start)
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// What a run leaves: the installed bitmaps, the KELO2 tree, the log and the table, with the
// installation's own folder written as <root> so that two installations compare.
struct CFilesAfter {
    std::map<std::string, std::string> installed, kelo2;
    std::optional<std::string> log, table;
    bool operator==(const CFilesAfter&) const = default;
};

// The record of what the tool wrote names the last-write times of the old looks it copied, which
// two installations made one after the other do not share: written as <time>.
std::string WithoutTimes(const std::string& record) {
    std::string out;
    for (std::size_t start = 0; start < record.size();) {
        std::size_t end = record.find("\r\n", start);
        end = end == std::string::npos ? record.size() : end + 2;
        std::string line = record.substr(start, end - start);
        const std::size_t t1 = line.find('\t'), t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        const std::size_t t3 = t2 == std::string::npos ? t2 : line.find('\t', t2 + 1);
        if (t3 != std::string::npos && line.find('\t', t3 + 1) != std::string::npos)
            line.replace(t2 + 1, t3 - t2 - 1, "<time>");
        out += line;
        start = end;
    }
    return out;
}

CFilesAfter FilesAfter(CToolSetup& s) {
    CFilesAfter files;
    ReadTree(s.m_strDrawingFolder, "", files.installed);
    ReadTree(s.m_strProgramFolder + "\\KELO2", "", files.kelo2);
    for (auto& [path, bytes] : files.kelo2)
        if (path.ends_with("_Written.lst")) bytes = WithoutTimes(bytes);
    const std::string root = s.Root().Path();
    if (auto log = ReadBytes(s.Log())) files.log = Replace(*log, root, "<root>");
    if (auto table = ReadBytes(s.Table())) files.table = Replace(*table, root, "<root>");
    return files;
}

// The log of a command-line run without its summary line, as the dialog's run leaves it: no file
// when the summary was its only line.
std::optional<std::string> WithoutSummary(const std::optional<std::string>& log) {
    if (!log || log->size() < 2) return log;
    const std::size_t start = log->rfind("\r\n", log->size() - 3);
    const std::size_t lineStart = start == std::string::npos ? 0 : start + 2;
    if (log->compare(lineStart, 2, "[/") != 0) return log;
    if (lineStart == 0) return std::nullopt;
    return log->substr(0, lineStart);
}

// The lines of a box's text.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos) lf = text.size();
        if (lf > start) lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return lines;
}

// A log without the lines of a box: the command line writes the lines of its stop box before its
// summary, where the dialog shows them, and both logs hold the box's second line as a run line.
std::optional<std::string> WithoutBoxLines(const std::optional<std::string>& log, const std::string& box) {
    if (!log) return log;
    const std::vector<std::string> boxLines = LinesOf(box);
    std::string kept;
    for (std::size_t start = 0; start < log->size();) {
        std::size_t end = log->find("\r\n", start);
        end = end == std::string::npos ? log->size() : end + 2;
        const std::string line = log->substr(start, end - start);
        if (std::find(boxLines.begin(), boxLines.end(), line.substr(0, line.size() - 2)) == boxLines.end())
            kept += line;
        start = end;
    }
    if (kept.empty()) return std::nullopt;
    return kept;
}

// A box that stops a run, and whose lines the command line's log must hold: not the question of a
// switch, nor the box of a restore that ended well.
bool IsStopBox(const std::string& box) {
    return !box.empty() && box.rfind(kText119, 0) != 0 && box != kText114;
}

std::string LastLine(const std::optional<std::string>& log) {
    if (!log || log->size() < 2) return "(no log)";
    const std::size_t start = log->rfind("\r\n", log->size() - 3);
    return log->substr(start == std::string::npos ? 0 : start + 2,
                       log->size() - (start == std::string::npos ? 0 : start + 2) - 2);
}

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// ---- the states a case starts from and ends with ----

void WriteBackupOfOriginals(CToolSetup& s) {
    for (int i = 0; i < 2; ++i) {
        const int size = i == 0 ? 16 : 24;
        MakeDirs(s.BackupFolder(size));
        for (const auto& [name, bytes] : s.m_originals[i]) WriteBytes(s.BackupFolder(size) + "\\" + name, bytes);
    }
}

void InstallOldLook(CToolSetup& s) {
    for (int i = 0; i < 2; ++i)
        for (const auto& [name, bytes] : s.m_oldLook[i])
            WriteBytes(s.InstalledFolder(i == 0 ? 16 : 24) + "\\" + name, bytes);
}

void AllSwitched(const CToolSetup& s) {
    const auto [switched, total] = s.SwitchedCount();
    EXPECT_EQ(switched, total);
    EXPECT_EQ(s.LostOriginals(), std::vector<std::string>{});
}

void BackupIsOriginals(const CToolSetup& s) {
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ReadBackupFolder(s.BackupFolder(i == 0 ? 16 : 24)), s.m_originals[i]);
}

void NothingSwitched(const CToolSetup& s) {
    EXPECT_EQ(s.NotRestored(), std::vector<std::string>{});
}

void NoBackup(const CToolSetup& s) {
    EXPECT_FALSE(s.BackupExists());
    EXPECT_EQ(GetFileAttributesA((s.BackupFolder(16) + ".partial").c_str()), INVALID_FILE_ATTRIBUTES);
}

void HasTable(const CToolSetup& s, bool expected) {
    EXPECT_EQ(ReadBytes(s.Table()).has_value(), expected);
}

// A switch that found nothing to do: no bitmap, no backup, no table, and no folder in KELO2.
void NothingTouched(const CToolSetup& s) {
    NothingSwitched(s);
    NoBackup(s);
    HasTable(s, false);
    std::map<std::string, std::string> kelo2;
    ReadTree(s.m_strProgramFolder + "\\KELO2", "", kelo2);
    EXPECT_EQ(kelo2.size(), 0u);
}

const std::string kHeld = "02003.bmp";

// The box of a switch that finds its backup damaged: its first line, and the state it leaves after
// the line that names the damaged file.
const char kText164[] = "KELO2アイコンのバックアップが壊れているため、切り替えを中止しました。";
const char kText165[] = "KELOⅡのアイコンは変更していません。「KELOⅡのアイコンに戻す」ボタンで、"
                        "壊れていないアイコンを元に戻せます。";

std::string Installed(const CToolSetup& s, int size, const std::string& name) {
    return s.InstalledFolder(size) + "\\" + name;
}

std::vector<CCase> Cases() {
    CSetupOptions small; // 12 rows, 3 installed bitmaps no row names
    CSetupOptions withMissing;
    withMissing.missingEvery = 4; // rows 3, 7 and 11 have no old look
    std::vector<CCase> cases;

    cases.push_back(
        {"all switched",
         small,
         {},
         {},
         "/switch",
         0,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 24件、見つからない 0件、失敗 0件、終了コード 0",
         [](const CToolSetup& s) {
             AllSwitched(s);
             BackupIsOriginals(s);
             HasTable(s, true);
         },
         IDC_SWITCH_BUTTON,
         kText119});
    cases.push_back(
        {"switched, some rows missing",
         withMissing,
         {},
         {},
         "-Switch",
         0x01,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 18件、見つからない 6件、失敗 0件、終了コード 1",
         [](const CToolSetup& s) {
             AllSwitched(s);
             BackupIsOriginals(s);
             EXPECT_EQ(CountOf(ReadBytes(s.Log()).value_or(""), "ファイルが存在しません\r\n"), 6u);
             HasTable(s, true);
         },
         IDC_SWITCH_BUTTON,
         Text119(6),
         kText109});
    // A notes column is ignored. Row 3's old name holds a comma that is not quoted, so its new ID
    // reads 水平 and its bitmap is missing: its lines say that such a name needs quotes.
    cases.push_back(
        {"map with a notes column and a name with an unquoted comma",
         small,
         [](CToolSetup& s) {
             std::string map = "旧ID,旧名称,新ID,新名称,メモ\r\n";
             for (int i = 0; i < 12; ++i)
                 map += i == 3 ? "1003,寸法,水平,2003,寸法\r\n"
                               : std::to_string(1000 + i) + ",線分," + std::to_string(2000 + i) + ",線分,確認済み\r\n";
             WriteBytes(s.Map(), map);
         },
         {},
         "/switch",
         0x01,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 22件、見つからない 2件、失敗 0件、終了コード 1",
         [](const CToolSetup& s) {
             const auto [switched, total] = s.SwitchedCount();
             EXPECT_EQ(switched, total - 2) << "every row but the one with the unquoted comma";
             EXPECT_EQ(s.LostOriginals(), std::vector<std::string>{});
             const std::string log = ReadBytes(s.Log()).value_or("");
             for (int size : {16, 24})
                 EXPECT_NE(log.find("2003 : " + s.InstalledFolder(size) +
                                    "\\0水平.bmpファイルが存在しません（この行は5つ目より後ろにも項目があります。名称に"
                                    "「,」を入れるときは、名称を「\"」で囲んでください。）\r\n"),
                           std::string::npos)
                     << log;
             EXPECT_EQ(CountOf(log, "ファイルが存在しません"), 2u) << log;
             HasTable(s, true);
         },
         IDC_SWITCH_BUTTON,
         Text119(2),
         kText109});
    cases.push_back(
        {"installation not found (no registry values)",
         small,
         [](CToolSetup&) { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvane\\ORTHAVEN KELO2"); },
         {},
         "/SWITCH",
         0x10 | 0x02 | 0x01,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 0件、見つからない 0件、失敗 0件、終了コード 19",
         NothingTouched,
         IDC_SWITCH_BUTTON,
         kText142,
         ""});
    // With no CurVer the tool once took the root of the drive for the Drawing folder, and backed
    // up and overwrote the bitmaps it found in C:\ICON16.
    cases.push_back(
        {"CurVer missing",
         small,
         [](CToolSetup& s) {
             RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvane\\ORTHAVEN KELO2", "CurVer");
             MakeDirs("C:\\ICON16");
             WriteBytes("C:\\ICON16\\" + kHeld, "at the root");
             (void)s;
         },
         {},
         "/switch",
         0x10 | 0x02 | 0x01,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 0件、見つからない 0件、失敗 0件、終了コード 19",
         [](const CToolSetup& s) {
             NothingTouched(s);
             EXPECT_EQ(ReadBytes("C:\\ICON16\\" + kHeld), "at the root");
             RemoveTree("C:\\ICON16");
         },
         IDC_SWITCH_BUTTON,
         kText142,
         ""});
    cases.push_back(
        {"Drawing value empty",
         small,
         [](CToolSetup& s) { s.Registry().SetDrawing(s.m_strVersion, ""); },
         {},
         "/switch",
         0x10 | 0x02 | 0x01,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 0件、見つからない 0件、失敗 0件、終了コード 19",
         NothingTouched,
         IDC_SWITCH_BUTTON,
         kText142,
         ""});
    cases.push_back(
        {"empty map",
         small,
         [](CToolSetup& s) { WriteBytes(s.Map(), "旧ID,旧名称,新ID,新名称\r\n"); },
         {},
         "/switch",
         0xB0 | 0x02,
         "[/switch] KELOアイコンへの切り替え: 対応表 0行、コピー 0件、見つからない 0件、失敗 0件、終了コード 178",
         NothingTouched,
         IDC_SWITCH_BUTTON,
         kText140,
         ""});
    cases.push_back(
        {"every row missing: no KELO folder",
         small,
         [](CToolSetup& s) { RemoveTree(s.m_strProgramFolder + "\\KELO"); },
         {},
         "/switch",
         0xC0 | 0x02 | 0x01,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 0件、見つからない 24件、失敗 0件、終了コード 195",
         [](const CToolSetup& s) {
             NothingSwitched(s);
             BackupIsOriginals(s);
             EXPECT_EQ(CountOf(ReadBytes(s.Log()).value_or(""), "ファイルが存在しません\r\n"), 24u);
             HasTable(s, false);
         },
         IDC_SWITCH_BUTTON,
         kText141,
         ""});
    // The KELO folder is there, with none of the map's old IDs in it.
    cases.push_back(
        {"no old ID in the KELO folder",
         small,
         [](CToolSetup& s) {
             for (int size : {16, 24}) {
                 RemoveTree(s.OldLookFolder(size));
                 MakeDirs(s.OldLookFolder(size));
                 WriteBytes(s.OldLookFolder(size) + "\\9999.bmp", MakeBmp(9999, size));
             }
         },
         {},
         "/switch",
         0xC0 | 0x02 | 0x01,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 0件、見つからない 24件、失敗 0件、終了コード 195",
         [](const CToolSetup& s) {
             NothingSwitched(s);
             BackupIsOriginals(s);
             HasTable(s, false);
         },
         IDC_SWITCH_BUTTON,
         kText147,
         ""});
    // Only a whole BMP of the installed bitmap's size goes into the installation: a text file, a
    // bitmap cut short and a 24 x 24 bitmap in ICON16 are named in the log and counted, and their
    // installed bitmaps stay as they were.
    cases.push_back(
        {"old looks that are no whole bitmap of the size",
         small,
         [](CToolSetup& s) {
             WriteBytes(s.OldLookFolder(16) + "\\1000.bmp", "旧ID,旧名称,新ID,新名称\r\n");
             WriteBytes(s.OldLookFolder(16) + "\\1001.bmp", MakeBmp(1, 16).substr(0, 100));
             WriteBytes(s.OldLookFolder(16) + "\\1002.bmp", MakeBmp(2, 24));
         },
         {},
         "/switch",
         0x01,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 21件、見つからない 0件、使えない 3件、失敗 "
         "0件、終了コード 1",
         [](const CToolSetup& s) {
             const std::string log = ReadBytes(s.Log()).value_or("");
             const std::string old = s.OldLookFolder(16) + "\\";
             EXPECT_EQ(CountOf(log, old + "1000.bmp : BMP形式のビットマップではないため、コピーしませんでした。\r\n"),
                       1u);
             EXPECT_EQ(
                 CountOf(log,
                         old + "1001.bmp : ビットマップが途中で切れているか壊れているため、コピーしませんでした。\r\n"),
                 1u);
             EXPECT_EQ(
                 CountOf(log, old + "1002.bmp : 24×24ピクセルのビットマップのため、コピーしませんでした。置き換える " +
                                  Installed(s, 16, "02002.bmp") + " は 16×16ピクセルです。\r\n"),
                 1u);
             for (const char* name : {"02000.bmp", "02001.bmp", "02002.bmp"})
                 EXPECT_EQ(ReadBytes(Installed(s, 16, name)), s.m_originals[0].at(name)) << name;
             EXPECT_EQ(s.SwitchedCount().first, s.SwitchedCount().second - 3);
             EXPECT_EQ(s.LostOriginals(), std::vector<std::string>{});
             HasTable(s, true);
         },
         IDC_SWITCH_BUTTON,
         std::string(kText119) + "\n" + UnusableLine(3),
         kText109});
    // A number cell drops an old ID's leading zeros: the log names the bitmap with them, which is
    // not copied.
    cases.push_back(
        {"old ID without its leading zero",
         small,
         [](CToolSetup& s) {
             for (int size : {16, 24})
                 MoveFileA((s.OldLookFolder(size) + "\\1000.bmp").c_str(),
                           (s.OldLookFolder(size) + "\\01000.bmp").c_str());
         },
         {},
         "/switch",
         0x01,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 22件、見つからない 2件、失敗 0件、終了コード 1",
         [](const CToolSetup& s) {
             const std::string log = ReadBytes(s.Log()).value_or("");
             for (int size : {16, 24}) {
                 EXPECT_EQ(
                     CountOf(log, s.OldLookFolder(size) + "\\01000.bmp : 旧ID「1000」のビットマップはありませんが、"),
                     1u);
                 EXPECT_EQ(ReadBytes(Installed(s, size, "02000.bmp")),
                           s.m_originals[size == 16 ? 0 : 1].at("02000.bmp"));
             }
             EXPECT_EQ(s.LostOriginals(), std::vector<std::string>{});
         },
         IDC_SWITCH_BUTTON,
         Text119(2),
         kText109});
    // The dialog's box names the short row the case adds: the map's header and rows come before it.
    static const std::string kShortRow118 =
        std::string(kText118) + "\n14行目の項目が4つ未満です。「旧ID,旧名称,新ID,新名称」の4つを書いてください。";
    cases.push_back(
        {"map cannot be read (118)",
         small,
         [](CToolSetup& s) { WriteBytes(s.Map(), ReadBytes(s.Map()).value_or("") + "1000,a,2000\r\n"); },
         {},
         "/switch",
         0x20 | 0x02,
         "[/switch] KELOアイコンへの切り替え: 対応表 0行、コピー 0件、見つからない 0件、失敗 0件、終了コード 34",
         [](const CToolSetup& s) {
             NothingSwitched(s);
             NoBackup(s);
             HasTable(s, false);
         },
         IDC_SWITCH_BUTTON,
         kShortRow118.c_str()});
    cases.push_back(
        {"backup fails (107)",
         small,
         {},
         [](CToolSetup& s, CHolds& h) { h.Hold(Installed(s, 24, kHeld)); },
         "/switch",
         0x30 | 0x08 | 0x02,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 0件、見つからない 0件、失敗 1件、終了コード 58",
         [](const CToolSetup& s) {
             NothingSwitched(s);
             NoBackup(s);
             EXPECT_EQ(CountOf(ReadBytes(s.Log()).value_or(""), Installed(s, 24, kHeld) + " -> "), 1u);
             HasTable(s, false);
         },
         IDC_SWITCH_BUTTON,
         std::string(kText107) + "\n" + HeldLine("ICON24\\" + kHeld, 107),
         ""});
    cases.push_back(
        {"switch fails (108)", small, WriteBackupOfOriginals,
         [](CToolSetup& s, CHolds& h) { h.Hold(Installed(s, 16, kHeld)); }, "/switch", 0x40 | 0x08,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 23件、見つからない 0件、失敗 1件、終了コード 72",
         [](const CToolSetup& s) {
             EXPECT_EQ(s.SwitchedCount().first, s.SwitchedCount().second - 1);
             EXPECT_EQ(s.LostOriginals(), std::vector<std::string>{});
             EXPECT_EQ(CountOf(ReadBytes(s.Log()).value_or(""), " -> " + Installed(s, 16, kHeld)), 1u);
             HasTable(s, false);
         },
         IDC_SWITCH_BUTTON, std::string(kText108) + "\n" + HeldLine("ICON16\\" + kHeld, 108), ""});
    cases.push_back(
        {"originals not found (switched, no backup anywhere)",
         small,
         InstallOldLook,
         {},
         "/switch",
         0x70 | 0x02,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 0件、見つからない 0件、失敗 0件、終了コード 114",
         [](const CToolSetup& s) {
             EXPECT_EQ(s.SwitchedCount().first, s.SwitchedCount().second) << "nothing touched";
             NoBackup(s);
             HasTable(s, false);
         },
         IDC_SWITCH_BUTTON,
         kText126});
    cases.push_back(
        {"the log held open", small, [](CToolSetup& s) { WriteBytes(s.Log(), "older log\r\n"); },
         [](CToolSetup& s, CHolds& h) { h.Hold(s.Log()); }, "/switch", 0x04, "older log",
         [](const CToolSetup& s) {
             AllSwitched(s);
             HasTable(s, true);
         },
         IDC_SWITCH_BUTTON, kText119, nullptr,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 24件、見つからない 0件、失敗 0件、終了コード 4"});
    cases.push_back({"all restored",
                     small,
                     [](CToolSetup& s) {
                         WriteBackupOfOriginals(s);
                         InstallOldLook(s);
                     },
                     {},
                     "/restore",
                     0,
                     "[/restore] KELOⅡアイコンへの切り替え: コピー 30件、見つからない 0件、失敗 0件、終了コード 0",
                     [](const CToolSetup& s) {
                         EXPECT_EQ(s.NotRestored(), std::vector<std::string>{});
                         HasTable(s, false);
                     },
                     IDC_RESTORE_BUTTON,
                     kText114});
    cases.push_back(
        {"no backup to restore",
         small,
         InstallOldLook,
         {},
         "-RESTORE",
         0x50 | 0x02,
         "[/restore] KELOⅡアイコンへの切り替え: コピー 0件、見つからない 0件、失敗 0件、終了コード 82",
         [](const CToolSetup& s) {
             EXPECT_EQ(s.SwitchedCount().first, s.SwitchedCount().second);
             NoBackup(s);
             EXPECT_EQ(GetFileAttributesA((s.m_strProgramFolder + "\\KELO2").c_str()), INVALID_FILE_ATTRIBUTES)
                 << "a restore with nothing to restore makes no KELO2";
         },
         0,
         kText180,
         nullptr,
         nullptr,
         false});
    cases.push_back(
        {"restore fails (112)", small,
         [](CToolSetup& s) {
             WriteBackupOfOriginals(s);
             InstallOldLook(s);
         },
         [](CToolSetup& s, CHolds& h) { h.Hold(Installed(s, 24, kHeld)); }, "/restore", 0x60 | 0x08,
         "[/restore] KELOⅡアイコンへの切り替え: コピー 29件、見つからない 0件、失敗 1件、終了コード 104",
         [](const CToolSetup& s) { EXPECT_EQ(s.NotRestored(), std::vector<std::string>{"ICON24\\" + kHeld}); },
         IDC_RESTORE_BUTTON, std::string(kText112) + "\n" + HeldLine("ICON24\\" + kHeld, 112), ""});
    // A switch that finds its backup damaged (a file cut short, which its list gives away) while
    // the installation is switched touches nothing, and the summary counts the damaged backup file.
    cases.push_back(
        {"switch finds its backup damaged (164)",
         small,
         [](CToolSetup& s) {
             ASSERT_EQ(CCommandLineRun(s.m_strExe, "/switch").WaitForExit(kRunLimitMs), std::optional<DWORD>(0));
             WriteBytes(s.BackupFolder(24) + "\\" + kHeld, s.m_originals[1].at(kHeld).substr(0, 20));
         },
         {},
         "/switch",
         0x90 | 0x02,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 0件、見つからない 0件、失敗 0件、壊れたバックアップ "
         "1件、終了コード 146",
         [](const CToolSetup& s) {
             EXPECT_EQ(s.SwitchedCount().first, s.SwitchedCount().second) << "nothing touched";
             EXPECT_EQ(ReadBytes(s.BackupFolder(24) + "\\" + kHeld), s.m_originals[1].at(kHeld).substr(0, 20))
                 << "the damaged backup is left where it is";
         },
         IDC_SWITCH_BUTTON,
         std::string(kText164) + "\n" + "KELO2\\v5.0_ICON24\\" + kHeld + " が壊れているため、使いませんでした。" +
             kText165});
    // KELOⅡ wrote a newer original over a switched bitmap: the next switch takes it into the backup
    // first, and the summary counts it.
    cases.push_back(
        {"a newer original taken into the backup",
         small,
         [](CToolSetup& s) {
             ASSERT_EQ(CCommandLineRun(s.m_strExe, "/switch").WaitForExit(kRunLimitMs), std::optional<DWORD>(0));
             WriteLaterBytes(Installed(s, 24, kHeld), MakeBmp(7700000u, 24));
         },
         {},
         "/switch",
         0,
         "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 24件、見つからない 0件、失敗 "
         "0件、バックアップに取り込んだ"
         "新しいビットマップ 1件、終了コード 0",
         [](const CToolSetup& s) {
             EXPECT_EQ(s.SwitchedCount().first, s.SwitchedCount().second);
             EXPECT_EQ(ReadBytes(s.BackupFolder(24) + "\\" + kHeld), MakeBmp(7700000u, 24)) << "not taken in";
             HasTable(s, true);
         },
         IDC_SWITCH_BUTTON,
         std::string(kText119) + "\n" +
             "KELOⅡの更新などで新しくなったビットマップ1件を、バックアップに取り込みました。操作は必要ありません。",
         kText109});
    // The backup is there, the installed folders are not: the restore writes nothing and makes
    // no folder of the installation's.
    cases.push_back({"restore with a backup and no installed folders",
                     small,
                     [](CToolSetup& s) {
                         WriteBackupOfOriginals(s);
                         for (int size : {16, 24}) RemoveTree(s.InstalledFolder(size));
                     },
                     {},
                     "/restore",
                     0x10 | 0x02,
                     "[/restore] KELOⅡアイコンへの切り替え: コピー 0件、見つからない 0件、失敗 0件、終了コード 18",
                     [](const CToolSetup& s) {
                         for (int size : {16, 24})
                             EXPECT_EQ(GetFileAttributesA(s.InstalledFolder(size).c_str()), INVALID_FILE_ATTRIBUTES);
                         BackupIsOriginals(s);
                     },
                     IDC_RESTORE_BUTTON,
                     kText142,
                     ""});
    return cases;
}

// The command line's run of a case, then the dialog's, each on a fresh installation.
void RunCase(const CCase& c) {
    CFilesAfter byCommandLine;
    {
        CToolSetup setup(c.options);
        if (c.arrange) c.arrange(setup);
        CShellAssociation shell; // the table must not be opened
        CHolds holds;
        if (c.hold) c.hold(setup, holds);
        const std::string outputPath = setup.Root() / "output.txt";
        CCommandLineRun run(setup.m_strExe, c.args, outputPath);
        std::vector<std::string> windows;
        const std::optional<DWORD> code = run.WaitForExit(kRunLimitMs, &windows);
        ASSERT_TRUE(code) << "the program did not end within " << kRunLimitMs << " ms";
        holds.files.clear();
        EXPECT_EQ(*code, c.exitCode);
        // A script that takes below 8 for success must not miss a seat that was never switched.
        if (IsStopBox(c.box)) EXPECT_GE(*code, 8u) << "a run the dialog ends with a stop box";
        EXPECT_EQ(windows, std::vector<std::string>{}) << "visible windows";
        const std::optional<std::string> log = ReadBytes(setup.Log());
        std::string problem, summary = LastLine(log);
        if (summary.rfind("[/", 0) == 0) {
            summary = WithoutStamp(summary, &problem);
            EXPECT_EQ(problem, "") << "the log's summary";
        }
        EXPECT_EQ(summary, c.summary) << "the log:\n" << log.value_or("(none)");
        // The output holds the stop box's lines and the summary, with the code the program ended with.
        const std::string output = ReadBytes(outputPath).value_or("(no output)");
        EXPECT_EQ(WithoutStamp(LastLine(output), &problem), c.output ? c.output : c.summary) << output;
        EXPECT_EQ(problem, "") << "the output's summary";
        if (c.check) c.check(setup);
        // The command line says what the dialog says: the stop box's lines stand before the summary.
        if (IsStopBox(c.box))
            for (const std::string& line : LinesOf(c.box)) {
                EXPECT_NE(log.value_or("").find(line + "\r\n"), std::string::npos) << "the log lacks: " << line;
                EXPECT_NE(output.find(line + "\r\n"), std::string::npos) << "the output lacks: " << line;
            }
        // Where the dialog would ask 119, the shell would start the recorder within this wait.
        if (c.box.rfind(kText119, 0) == 0) {
            EXPECT_EQ(shell.WaitForReceived(1, 2000), std::vector<std::string>{}) << "the table was opened";
        }
        byCommandLine = FilesAfter(setup);
    }
    CToolSetup setup(c.options);
    if (c.arrange) c.arrange(setup);
    CTool tool(setup);
    ASSERT_TRUE(tool.Started());
    {
        CHolds holds;
        if (c.hold) c.hold(setup, holds);
        if (c.button) {
            EXPECT_EQ(tool.RunToEnd(c.button), c.box);
            if (c.status) EXPECT_EQ(tool.Run().StatusText(), c.status);
        } else {
            EXPECT_TRUE(tool.Run().WaitUntilIdle());
            EXPECT_FALSE(tool.Run().IsEnabled(IDC_RESTORE_BUTTON)) << "the dialog offers no restore either";
        }
    }
    EXPECT_TRUE(tool.Close());
    if (c.check && c.checkDialog) c.check(setup);
    CFilesAfter byDialog = FilesAfter(setup);
    // The dialog's log is the command line's without the summary, or the older log both kept.
    byCommandLine.log = WithoutBoxLines(WithoutSummary(byCommandLine.log), c.box);
    EXPECT_TRUE(byCommandLine.installed == byDialog.installed) << "installed bitmaps differ";
    EXPECT_TRUE(byCommandLine.kelo2 == byDialog.kelo2) << "the KELO2 folders differ";
    EXPECT_EQ(byCommandLine.log, WithoutBoxLines(byDialog.log, c.box));
    EXPECT_EQ(byCommandLine.table, byDialog.table);
}

TEST(CommandLine, EveryOutcomeHasItsCodeNoWindowAndTheDialogsFiles) {
    for (const CCase& c : Cases()) {
        if (!CaseChosen("TESSIVAL_CMDLINE_CASE", c.name)) continue;
        SCOPED_TRACE(c.name);
        RunCase(c);
    }
}

// /? shows the options; an option the program does not know shows a stop box that names it, then
// the options. Neither runs anything or touches anything.
TEST(CommandLine, OptionsBoxForHelpAndForBadUsage) {
    struct {
        const char* args;
        DWORD exitCode;
    } const cases[] = {
        {"/?", 0}, {"-?", 0}, {"/bogus", 0x80 | 0x02}, {"/switch /restore", 0x80 | 0x02}, {"switch", 0x80 | 0x02}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        CToolSetup setup;
        CCommandLineRun run(setup.m_strExe, c.args);
        HWND box = run.WaitForBox();
        ASSERT_NE(box, nullptr) << "no box with caption " << kAppTitle << " within 30 s";
        HWND text = GetDlgItem(box, 0xFFFF);
        // An option the program does not know is named first, then the options it knows.
        const std::string expected = c.exitCode == 0 ? std::string(kUsageText)
                                                     : "不明なオプション: " + std::string(c.args) + "\n\n" + kUsageText;
        EXPECT_EQ(text ? WindowText(text) : "", expected);
        EXPECT_EQ(run.VisibleWindows().size(), 1u) << "the box is the only window";
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        const std::optional<DWORD> code = run.WaitForExit(15000);
        ASSERT_TRUE(code) << "the program did not end within 15 s of OK";
        EXPECT_EQ(*code, c.exitCode);
        EXPECT_EQ(GetFileAttributesA((setup.m_strProgramFolder + "\\KELO2").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(ReadBytes(setup.Log()));
        NothingSwitched(setup);
    }
}

// The two roads share one backup: a script's switch, a user's restore, a script's switch again.
TEST(CommandLine, ScriptSwitchThenDialogRestoreThenScriptSwitch) {
    CToolSetup setup;
    {
        CCommandLineRun run(setup.m_strExe, "/switch");
        EXPECT_EQ(run.WaitForExit(kRunLimitMs), std::optional<DWORD>(0));
    }
    AllSwitched(setup);
    BackupIsOriginals(setup);
    {
        CTool tool(setup);
        ASSERT_TRUE(tool.Started());
        EXPECT_TRUE(tool.Run().IsEnabled(IDC_RESTORE_BUTTON));
        EXPECT_EQ(tool.RunToEnd(IDC_RESTORE_BUTTON), kText114);
        EXPECT_TRUE(tool.Close());
    }
    EXPECT_EQ(setup.NotRestored(), std::vector<std::string>{});
    {
        CCommandLineRun run(setup.m_strExe, "/switch");
        EXPECT_EQ(run.WaitForExit(kRunLimitMs), std::optional<DWORD>(0));
    }
    AllSwitched(setup);
    BackupIsOriginals(setup);
    std::string problem;
    EXPECT_EQ(WithoutStamp(LastLine(ReadBytes(setup.Log())), &problem),
              "[/switch] KELOアイコンへの切り替え: 対応表 12行、コピー 24件、見つからない 0件、失敗 0件、終了コード 0");
    EXPECT_EQ(problem, "");
}

// A logon script that redirects the output gets no box at all: the text that the box would show
// goes to the output, line by line, and the program ends at once with the box's code.
TEST(CommandLine, RedirectedOutputGetsTheTextAndNoBox) {
    struct {
        const char* args;
        DWORD exitCode;
    } const cases[] = {{"/?", 0}, {"/bogus", 0x80 | 0x02}, {"/switch /restore", 0x80 | 0x02}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        CToolSetup setup;
        const std::string outputPath = setup.Root() / "output.txt";
        CCommandLineRun run(setup.m_strExe, c.args, outputPath);
        std::vector<std::string> windows;
        const std::optional<DWORD> code = run.WaitForExit(30000, &windows);
        ASSERT_TRUE(code) << "the program did not end within 30 s: it waits for a click";
        EXPECT_EQ(*code, c.exitCode);
        EXPECT_EQ(windows, std::vector<std::string>{}) << "visible windows";
        std::string expected = c.exitCode == 0 ? std::string(kUsageText)
                                               : "不明なオプション: " + std::string(c.args) + "\n\n" + kUsageText;
        expected = Replace(expected, "\n", "\r\n") + "\r\n";
        EXPECT_EQ(ReadBytes(outputPath).value_or("(no output)"), expected);
        EXPECT_FALSE(ReadBytes(setup.Log()));
        NothingSwitched(setup);
    }
}

} // namespace
} // namespace tessival::test
