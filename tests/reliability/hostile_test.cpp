// The real program in hostile and broken surroundings: one table of cases, each a few runs with
// the box, the status line, the restore button and the files expected after each. Whatever the
// surroundings, no original may be lost, nothing may crash or hang, and the box must say what
// happened.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "win/handles.h"
#include "reliability/reliability_support.h"
#include "resource.h"
#include "support/folder_walk.h"
#include "support/hold_open.h"

namespace tessival::test {
namespace {

constexpr int kSwitch = IDC_SWITCH_BUTTON;
constexpr int kRestore = IDC_RESTORE_BUTTON;

// Files held open by "another program" while a step runs.
struct CHolds {
    // A file stays open for as long as its handle is in this vector; clearing the vector is how a
    // hold is let go.
    std::vector<CUniqueFile> files;
    void Hold(const std::string& path) { files.push_back(HoldOpen(path, HoldAccess::kReadWrite)); }
};

using CArrange = std::function<void(CToolSetup&, CHolds&)>;
using CCheck = std::function<void(const CToolSetup&)>;

// One click and what must be true once its run is over. The steps of a case share one setup and
// one running program, so each starts from the files and the backup the step before it left
// behind.
struct CStep {
    int button;
    // Compared as a whole, after WithoutMissingLine has been applied to the text shown.
    std::string box;    // the text of the box the run ends with
    const char* status; // the status line once the run is over
    bool restoreEnabled;
    // Runs after the holds of the step are released, so it can read the very files that were held.
    CCheck check;         // the files after the step
    // Left empty when a step needs no preparation; the test checks for that, because calling an
    // empty std::function throws.
    CArrange before = {}; // done just before the click; holds are released after the step
};

// A row of the table: arrange, then start the program, then the steps in order, then cleanup.
// Cleanup runs even when arrange or a step failed, so it must cope with surroundings that were
// only half made.
struct CCase {
    const char* name;
    CSetupOptions options;
    CArrange arrange; // before the program starts
    std::vector<CStep> steps;
    std::function<void(CToolSetup&)> cleanup = {};
};

// ---- what the files must show ----

std::string LogText(const CToolSetup& s) {
    // A missing log reads as empty text, so a count in it gives 0 and the failure messages can
    // print it without a check.
    return ReadBytes(s.Log()).value_or("");
}

// Both sizes are counted together. The second check matters as much as the first: a switch that
// wrote every bitmap but left an original with no copy anywhere must fail.
void AllSwitched(const CToolSetup& s) {
    const auto [switched, total] = s.SwitchedCount();
    EXPECT_EQ(switched, total) << "switched bitmaps; the log:\n" << LogText(s);
    EXPECT_EQ(s.LostOriginals(), std::vector<std::string>{});
}

// Before any switch, untouched means the same as restored, so this asks the question AllRestored
// asks but says nothing about a backup.
void NothingSwitched(const CToolSetup& s) {
    EXPECT_EQ(s.NotRestored(), std::vector<std::string>{});
}

void AllRestored(const CToolSetup& s) {
    EXPECT_EQ(s.NotRestored(), std::vector<std::string>{});
    // A restore must leave the backup in place; several cases switch or restore again afterwards
    // and rely on it.
    EXPECT_TRUE(s.BackupExists());
}

// Neither the finished backup nor the ".partial" folder of either size may be there, so a backup
// that stopped halfway must have removed what it had already copied.
void NoBackup(const CToolSetup& s) {
    EXPECT_FALSE(s.BackupExists());
    for (int size : {16, 24})
        EXPECT_EQ(GetFileAttributesA((s.BackupFolder(size) + ".partial").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa". The part must not be empty,
// since the search moves on by its length and would stay in place.
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::string Installed(const CToolSetup& s, int size, const std::string& name) {
    return s.InstalledFolder(size) + "\\" + name;
}

// A map of the setup's rows with lines changed or added, written over IconIDMap.csv.
// Box 118 for a map whose added row (line 14, after the header and 12 rows) is refused.
std::string Refused14(const char* reason) {
    // The number holds only while the setup writes 12 rows and the refused row is the first one
    // added: 1 header + 12 rows + 1 = 14. A case with another row count needs another text.
    return std::string(kText118) + "\n14行目" + reason;
}
// These reasons begin in mid-sentence because Refused14 puts the line number directly in front of
// them.
const char kFewFields[] = "の項目が4つ未満です。「旧ID,旧名称,新ID,新名称」の4つを書いてください。";
const char kPathInId[] = "のIDに「\\」「/」「:」など、IDに使えない文字があります。その文字を取り除いてください。";
const char kDeviceId[] = "のIDはWindowsの予約名（CON、NUL、COM1など）のため使えません。別のIDにしてください。";

// The extra rows are appended as they are: they must bring their own line ends, and they begin a
// new line only because the map already ends with one.
void WriteMap(const CToolSetup& s, const std::string& extraRows, bool keepRows = true) {
    std::string map = ReadBytes(s.Map()).value_or("");
    if (!keepRows) map = map.substr(0, map.find("\r\n") + 2);
    WriteBytes(s.Map(), map + extraRows);
}

// Builds an arrange step that clears the program's registry key and then lets the given function
// write just the values the case is about. The function is captured by copy because the step runs
// long after this call has returned.
CArrange Registry(std::function<void(CInstallRegistry&, const CToolSetup&)> set) {
    return [set](CToolSetup& s, CHolds&) {
        // The whole tree goes first; otherwise a valid value already there could lead the program
        // to the real folder and hide the effect of the bad one.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvane\\ORTHAVEN KELO2");
        set(s.Registry(), s);
    };
}

// With no usable installation the installed set names \ICON16 and \ICON24 at the root of the
// current drive: nothing is there, so every row is reported missing and nothing is touched.
// No installation was found: the switch stops before it tries a row, so nothing is touched,
// no backup is taken and no log is written.
void NoInstallationNothingTouched(const CToolSetup& s) {
    NothingSwitched(s);
    // The message dereferences the optional, which is sound only because gtest evaluates a
    // streamed message when the check fails, and it fails exactly when the log exists.
    EXPECT_FALSE(ReadBytes(s.Log()).has_value()) << *ReadBytes(s.Log());
}

// The same name exists in both sizes, so a case can hold it in one and expect the other to be
// handled as usual.
const std::string kHeld = "02003.bmp";

// Only builds the table; the lambdas run later, in the test. An ASSERT inside one leaves that
// lambda alone and does not stop the test, which is why the test compares failure counts after
// calling it.
std::vector<CCase> Cases() {
    std::vector<CCase> cases;
    // The default options. Refused14 and the map of 100 000 rows count on the 12 rows they give.
    CSetupOptions small;

    cases.push_back(
        {"program folder not writable, so KELO2 cannot be made",
         small,
         [](CToolSetup& s, CHolds&) {
             // The right is taken away on the Unix side because the read-only attribute of a
             // Windows folder does not stop files being made in it. The cleanup gives it back to
             // the owner.
             ASSERT_TRUE(RunUnixShell("chmod a-w " + ShellQuote(UnixPathOf(s.m_strProgramFolder))));
             // Root ignores the write bits. Without this probe the case would then run in an
             // ordinary folder and fail later with a misleading box.
             ASSERT_FALSE(CreateDirectoryA((s.m_strProgramFolder + "\\probe").c_str(), nullptr))
                 << "the folder is still writable (running as root?)";
         },
         // The box names the folder it could not make, and why.
         {{kSwitch,
           std::string(kText107) +
               "\nKELO2 を書き込めません。本ツールのフォルダーに書き込む権限がありません。本ツールを書き込める"
               "フォルダー（ドキュメントなど）にコピーしてから、もう一度お試しください。" +
               NextStep(107),
           "", false,
           [](const CToolSetup& s) {
               NothingSwitched(s);
               NoBackup(s);
               EXPECT_EQ(GetFileAttributesA((s.m_strProgramFolder + "\\KELO2").c_str()), INVALID_FILE_ATTRIBUTES);
               EXPECT_FALSE(ReadBytes(s.Log())) << "no log can be written either";
           }}},
         [](CToolSetup& s) { RunUnixShell("chmod u+w " + ShellQuote(UnixPathOf(s.m_strProgramFolder))); }});

    // Wine 8 makes no junction, but shows a Unix symbolic link to a folder as a reparse point.
    cases.push_back({"KELO2 a link to a folder outside the program folder",
                     small,
                     [](CToolSetup& s, CHolds&) {
                         // A sibling of the program folder, not a child, so the cleanup has to
                         // remove it by its own path.
                         const std::string outside = s.m_strProgramFolder + ".outside";
                         ASSERT_TRUE(CreateDirectoryA(outside.c_str(), nullptr));
                         ASSERT_TRUE(RunUnixShell("ln -s " + ShellQuote(UnixPathOf(outside)) + " " +
                                                  ShellQuote(UnixPathOf(s.m_strProgramFolder) + "/KELO2")));
                         ASSERT_NE(GetFileAttributesA((s.m_strProgramFolder + "\\KELO2").c_str()) &
                                       FILE_ATTRIBUTE_REPARSE_POINT,
                                   0u);
                     },
                     {{kSwitch, kText107, "", false,
                       [](const CToolSetup& s) {
                           NothingSwitched(s);
                           EXPECT_FALSE(s.BackupExists());
                           std::vector<std::string> written;
                           // Lists the target of the link directly. Anything the program had
                           // written through KELO2 would turn up here, even if it had removed the
                           // link afterwards.
                           CFolderWalk walk(s.m_strProgramFolder + ".outside");
                           for (CFolderEntry entry; walk.Next(entry);) written.push_back(entry.name);
                           EXPECT_EQ(written, std::vector<std::string>{}) << "written through the link";
                           EXPECT_FALSE(ReadBytes(s.Log())) << "nothing is written";
                       }}},
                     [](CToolSetup& s) {
                         // This deletes the link itself and not what it points to; the folder
                         // outside goes separately, on the next line.
                         RunUnixShell("rm -f " + ShellQuote(UnixPathOf(s.m_strProgramFolder) + "/KELO2"));
                         RemoveTree(s.m_strProgramFolder + ".outside");
                     }});

    cases.push_back(
        {"installed folders missing at the first switch, back at the next",
         small,
         [](CToolSetup& s, CHolds&) {
             // Only the folder moves. The registry still names the old path, so the program finds
             // an entry that leads nowhere.
             ASSERT_TRUE(MoveFileA(s.m_strDrawingFolder.c_str(), (s.m_strDrawingFolder + ".offline").c_str()));
         },
         // No installed folder: the installation is not found, and nothing is backed up or tried.
         {{kSwitch, kText142, "", false,
           [](const CToolSetup& s) {
               NoBackup(s);
               EXPECT_FALSE(ReadBytes(s.Log())) << "no row was tried";
           }},
          {kSwitch, kText119, kText109, true, AllSwitched,
           [](CToolSetup& s, CHolds&) {
               // The folder comes back while the same program is still running, so this step
               // passes only if the switch looks for the installation again at each click and does
               // not keep the earlier failure.
               ASSERT_TRUE(MoveFileA((s.m_strDrawingFolder + ".offline").c_str(), s.m_strDrawingFolder.c_str()));
           }},
          {kRestore, kText114, kText114, true, AllRestored}}});

    cases.push_back(
        {"read-only, hidden and system installed bitmaps",
         small,
         [](CToolSetup& s, CHolds&) {
             // Files 02000.bmp to 02003.bmp of each size get one entry each, the last one all
             // three attributes. Windows refuses a plain overwrite of a read-only file, so both
             // directions have to deal with them, and the third step switches files a restore has
             // already written.
             const DWORD attributes[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                                         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
             for (int size : {16, 24})
                 for (int i = 0; i < 4; ++i)
                     ASSERT_TRUE(SetFileAttributesA(Installed(s, size, "0200" + std::to_string(i) + ".bmp").c_str(),
                                                    attributes[i]));
         },
         {{kSwitch, kText119, kText109, true, AllSwitched},
          {kRestore, kText114, kText114, true, AllRestored},
          {kSwitch, kText119, kText109, true, AllSwitched}}});

    cases.push_back({"an installed bitmap held open during the backup",
                     small,
                     {},
                     // The box names the file that stopped the backup, and why.
                     {{kSwitch, std::string(kText107) + "\n" + HeldLine("ICON24\\" + kHeld, 107), "", false,
                       [](const CToolSetup& s) {
                           // The hold is on a bitmap of size 24, yet NoBackup looks at both sizes:
                           // copies of size 16 are not to stay behind as half a backup.
                           NothingSwitched(s);
                           NoBackup(s);
                           // In the log the installed file stands before the arrow here, as the
                           // source of the copy. In the switch and restore cases below it stands
                           // after the arrow, as the target.
                           EXPECT_EQ(CountOf(LogText(s), Installed(s, 24, kHeld) + " -> "), 1u) << LogText(s);
                       },
                       [](CToolSetup& s, CHolds& h) { h.Hold(Installed(s, 24, kHeld)); }},
                      {kSwitch, kText119, kText109, true, AllSwitched},
                      {kRestore, kText114, kText114, true, AllRestored}}});

    // The first switch and restore leave a complete backup with the originals installed. The hold
    // in the third step therefore meets the switch itself and not the backup, which would end with
    // box 107.
    cases.push_back({"an installed bitmap held open during the switch",
                     small,
                     {},
                     {{kSwitch, kText119, kText109, true, AllSwitched},
                      {kRestore, kText114, kText114, true, AllRestored},
                      {kSwitch, std::string(kText108) + "\n" + HeldLine("ICON16\\" + kHeld, 108), "", true,
                       [](const CToolSetup& s) {
                           const auto [switched, total] = s.SwitchedCount();
                           // One bitmap that cannot be written must not stop the rest: everything
                           // but the held file shows the old look. The backup is complete, so
                           // restore stays enabled despite the error box.
                           EXPECT_EQ(switched, total - 1);
                           // Index 0 of m_originals is size 16 and index 1 is size 24.
                           EXPECT_EQ(ReadBytes(Installed(s, 16, kHeld)), s.m_originals[0].at(kHeld));
                           EXPECT_EQ(CountOf(LogText(s), " -> " + Installed(s, 16, kHeld)), 1u) << LogText(s);
                           EXPECT_EQ(s.LostOriginals(), std::vector<std::string>{});
                       },
                       [](CToolSetup& s, CHolds& h) { h.Hold(Installed(s, 16, kHeld)); }},
                      {kRestore, kText114, kText114, true, AllRestored}}});

    cases.push_back({"an installed bitmap held open during the restore",
                     small,
                     {},
                     {{kSwitch, kText119, kText109, true, AllSwitched},
                      {kRestore, std::string(kText112) + "\n" + HeldLine("ICON24\\" + kHeld, 112), "", true,
                       [](const CToolSetup& s) {
                           // Exactly the held file is left over; every other bitmap must be back.
                           // The step after this one restores again with the file free and must
                           // finish the job.
                           EXPECT_EQ(s.NotRestored(), std::vector<std::string>{"ICON24\\" + kHeld});
                           EXPECT_EQ(CountOf(LogText(s), " -> " + Installed(s, 24, kHeld)), 1u) << LogText(s);
                       },
                       [](CToolSetup& s, CHolds& h) { h.Hold(Installed(s, 24, kHeld)); }},
                      {kRestore, kText114, kText114, true, AllRestored}}});

    CSetupOptions withMissing;
    // Every fourth row has no old look: 12 / 4 = 3 rows, each missing in two sizes, which makes
    // the 6 in the expected box.
    withMissing.missingEvery = 4;
    cases.push_back({"the log and the table held open",
                     withMissing,
                     [](CToolSetup& s, CHolds&) {
                         // Known contents are written first, so the check can tell files left
                         // alone from files emptied or replaced.
                         WriteBytes(s.Log(), "older log");
                         WriteBytes(s.Table(), "older table");
                     },
                     // The table is not written, so it is not offered: box 109 says so.
                     {{kSwitch, std::string(kText109) + "\n" + kText145 + "\n" + MissingLine(6), kText109, true,
                       [](const CToolSetup& s) {
                           // A log and a table that cannot be written must not cost the user the
                           // switch.
                           AllSwitched(s);
                           EXPECT_EQ(ReadBytes(s.Log()), "older log");
                           EXPECT_EQ(ReadBytes(s.Table()), "older table");
                       },
                       [](CToolSetup& s, CHolds& h) {
                           // Held from just before the click, so the program starts with both
                           // files free.
                           h.Hold(s.Log());
                           h.Hold(s.Table());
                       }}}});

    // ---- registry values ----
    cases.push_back({"CurVer of 256 bytes",
                     small,
                     Registry([](CInstallRegistry& r, const CToolSetup& s) {
                         // 256 characters leave no room for a closing NUL in a buffer of 256
                         // bytes. The Drawing value is correct, so the box can only come from
                         // CurVer.
                         r.SetCurVer(std::string(256, '5'));
                         r.SetDrawing(s.m_strVersion, s.m_strDrawingFolder);
                     }),
                     {{kSwitch, kText142, "", false, NoInstallationNothingTouched}}});
    cases.push_back({"Drawing value of 300 bytes whose first NUL ends the real folder",
                     small,
                     Registry([](CInstallRegistry& r, const CToolSetup& s) {
                         // Too long for the 256-byte buffer: taken as unreadable, never as its first bytes.
                         r.SetCurVer(s.m_strVersion);
                         // The value is the real folder, a NUL, then "x" up to 300 bytes. A reader
                         // that cut it at the first NUL would find the folder and switch, and the
                         // check would fail.
                         std::string value = s.m_strDrawingFolder + '\0';
                         value.resize(300, 'x');
                         r.SetRaw(s.m_strVersion + "\\Drawing", nullptr, REG_SZ, value);
                     }),
                     {{kSwitch, kText142, "", false, NoInstallationNothingTouched}}});
    cases.push_back({"CurVer as REG_DWORD whose bytes spell 5.0",
                     small,
                     Registry([](CInstallRegistry& r, const CToolSetup& s) {
                         // The length is given so that the NUL is kept: the four bytes 35 2E 30
                         // 00, just the size of a DWORD. The case expects the bytes to be read as
                         // text whatever the type says.
                         r.SetRaw("", "CurVer", REG_DWORD, std::string("5.0\0", 4));
                         r.SetDrawing(s.m_strVersion, s.m_strDrawingFolder);
                     }),
                     {{kSwitch, kText119, kText109, true, AllSwitched}}});
    cases.push_back({"Drawing as REG_DWORD",
                     small,
                     Registry([](CInstallRegistry& r, const CToolSetup& s) {
                         r.SetCurVer(s.m_strVersion);
                         // Read as text these bytes are the single character 01, which names no
                         // folder, so the outcome is the box for no installation.
                         r.SetRaw(s.m_strVersion + "\\Drawing", nullptr, REG_DWORD, std::string("\x01\0\0\0", 4));
                     }),
                     {{kSwitch, kText142, "", false, NoInstallationNothingTouched}}});
    cases.push_back({"Drawing as REG_BINARY without a NUL",
                     small,
                     Registry([](CInstallRegistry& r, const CToolSetup& s) {
                         r.SetCurVer(s.m_strVersion);
                         // The value is stored without its end mark, so the reader has to end the
                         // text from the stored length; bytes left in the buffer would otherwise
                         // become part of the path.
                         r.SetRaw(s.m_strVersion + "\\Drawing", nullptr, REG_BINARY, s.m_strDrawingFolder);
                     }),
                     {{kSwitch, kText119, kText109, true, AllSwitched}}});
    cases.push_back({"Drawing as REG_EXPAND_SZ (taken as written, not expanded)",
                     small,
                     Registry([](CInstallRegistry& r, const CToolSetup& s) {
                         // The variable points to the real folder, so a program that inherits it
                         // and expanded the value would switch the bitmaps and fail the check.
                         SetEnvironmentVariableA("TSV_DRAWING", s.m_strDrawingFolder.c_str());
                         r.SetCurVer(s.m_strVersion);
                         r.SetRaw(s.m_strVersion + "\\Drawing", nullptr, REG_EXPAND_SZ,
                                  std::string("%TSV_DRAWING%") + '\0');
                     }),
                     {{kSwitch, kText142, "", false, NoInstallationNothingTouched}}});

    // ---- paths ----
    cases.push_back(
        {"Drawing folder given as a drive root",
         small,
         [](CToolSetup& s, CHolds&) {
             // Drive T: of the prefix, made a link to the Drawing folder as Wine keeps drives.
             const std::string devices = UnixPathOf("C:\\") + "/../dosdevices/t:";
             // With -f a link left by an earlier run is replaced; with -n an existing link to a
             // folder is itself replaced, where ln would otherwise make the new link inside that
             // folder.
             ASSERT_TRUE(
                 RunUnixShell("ln -sfn " + ShellQuote(UnixPathOf(s.m_strDrawingFolder)) + " " + ShellQuote(devices)));
             ASSERT_NE(GetFileAttributesA("T:\\ICON16"), INVALID_FILE_ATTRIBUTES) << "no drive T:";
             // This path already ends in a backslash, so joining it with ICON16 takes a different
             // road from a folder name without one. The checks still read the files through the
             // ordinary Drawing path.
             s.Registry().Install("T:\\", s.m_strVersion);
         },
         {{kSwitch, kText119, kText109, true, AllSwitched}, {kRestore, kText114, kText114, true, AllRestored}},
         [](CToolSetup&) { RunUnixShell("rm -f " + ShellQuote(UnixPathOf("C:\\") + "/../dosdevices/t:")); }});
    CSetupOptions trail5c;
    // In code page 932 the last character is 95 5C, and 5C alone is the backslash. Code that looks
    // at single bytes would take the name to end in a separator.
    trail5c.drawingFolderName = "Morvane\\図面表";
    cases.push_back(
        {"Drawing folder named with a trail byte 5C at its end",
         trail5c,
         {},
         {{kSwitch, kText119, kText109, true, AllSwitched}, {kRestore, kText114, kText114, true, AllRestored}}});
    CSetupOptions japaneseProgram;
    // The bytes around the last separator are 95 5C 5C 83 5C: a trail byte, the real separator,
    // then a name that ends in 5C again. Splitting or trimming by bytes breaks at each of them.
    japaneseProgram.programFolderName = "ツール\\機能表\\ソ";
    cases.push_back({"program folder path of Japanese names ending in 5C",
                     japaneseProgram,
                     {},
                     {{kSwitch, kText119, kText109, true,
                       [](const CToolSetup& s) {
                           AllSwitched(s);
                           EXPECT_TRUE(ReadBytes(s.Table()));
                           // The originals, and the list they are checked against.
                           EXPECT_EQ(ListFiles(s.BackupFolder(16)).size(), s.m_originals[0].size() + 1);
                       }},
                      {kRestore, kText114, kText114, true, AllRestored}}});

    // ---- maps ----
    cases.push_back({"map with a row of 1 MB",
                     small,
                     [](CToolSetup& s, CHolds&) { WriteMap(s, "1000," + std::string(1 << 20, 'N') + ",2000,x\r\n"); },
                     {{kSwitch, kText119, kText109, true, [](const CToolSetup& s) {
                           AllSwitched(s);
                           // The name must reach the table whole, all 1 048 576 characters, so a
                           // fixed buffer or a cut anywhere on the way shows here.
                           EXPECT_NE(ReadBytes(s.Table()).value_or("").find(std::string(1 << 20, 'N')),
                                     std::string::npos);
                       }}}});
    cases.push_back({"map with a line of 1 MB and no comma",
                     small,
                     [](CToolSetup& s, CHolds&) { WriteMap(s, std::string(1 << 20, 'N') + "\r\n"); },
                     {{kSwitch, Refused14(kFewFields), "", false, [](const CToolSetup& s) {
                           // Without a comma the line is one field, short of the four needed. One
                           // refused line refuses the whole map, so the 12 good rows are not
                           // switched either.
                           NothingSwitched(s);
                           NoBackup(s);
                       }}}});
    cases.push_back({"map with NUL bytes in names",
                     small,
                     [](CToolSetup& s, CHolds&) { WriteMap(s, std::string("1001,a\0b,2001,c\0d\r\n", 19)); },
                     {{kSwitch, kText119, kText109, true, [](const CToolSetup& s) {
                           AllSwitched(s);
                           // The lengths are written out because a plain literal would end at its
                           // first NUL: the row has 19 bytes, and this cell 4 + 3 + 5 = 12.
                           EXPECT_NE(ReadBytes(s.Table()).value_or("").find(std::string("<TD>a\0b</TD>", 12)),
                                     std::string::npos);
                       }}}});
    cases.push_back({"map with a NUL byte in an ID",
                     small,
                     [](CToolSetup& s, CHolds&) { WriteMap(s, std::string("1001,a,2001\0.bmp,c\r\n", 20)); },
                     {{kSwitch, Refused14(kPathInId), "", false, [](const CToolSetup& s) {
                           // A NUL is allowed in a name but not in an ID. The ID becomes a file
                           // name, and Windows would read it only as far as the NUL, as 2001.
                           NothingSwitched(s);
                           NoBackup(s);
                       }}}});
    cases.push_back({"map with CR-only line ends (one header line, no rows)",
                     small,
                     [](CToolSetup& s, CHolds&) {
                         std::string map = ReadBytes(s.Map()).value_or("");
                         // Drops the LF of each pair and keeps the CR. Every pass shortens the
                         // text by one byte, so the loop ends; the map is then one single line,
                         // which counts as the header.
                         for (std::size_t at; (at = map.find("\r\n")) != std::string::npos;) map.erase(at + 1, 1);
                         WriteBytes(s.Map(), map);
                     },
                     // No row to switch: the box asks for rows, and nothing is backed up.
                     {{kSwitch, kText140, "", false, [](const CToolSetup& s) {
                           NothingSwitched(s);
                           NoBackup(s);
                           EXPECT_FALSE(ReadBytes(s.Log())) << "no row, no run line";
                       }}}});
    cases.push_back({"map with a dangling lead byte at the end of a name and of an ID",
                     small,
                     [](CToolSetup& s, CHolds&) {
                         std::string map = ReadBytes(s.Map()).value_or("");
                         // The first search finds where row 0 begins, the second its line end, and
                         // the byte goes just before that. A reader that paired 81 with the next
                         // byte would swallow the CR and run two rows together.
                         map.insert(map.find("\r\n", map.find("\r\n1000,") + 2), "\x81"); // row 0's new name
                         // 2 bytes of line end and 4 digits make 6, so the byte lands between 1001
                         // and its comma. The ID becomes a name no file has, while the comma must
                         // still separate the fields.
                         map.insert(map.find("\r\n1001,") + 6, "\x81");                   // row 1's old ID
                         WriteBytes(s.Map(), map);
                     },
                     {{kSwitch, kText119, kText109, true, [](const CToolSetup& s) {
                           const auto [switched, total] = s.SwitchedCount();
                           // Row 1 is one bitmap in each of two sizes, hence 2. The damaged name
                           // in row 0 costs nothing, because names do not choose files.
                           EXPECT_EQ(switched, total - 2) << "row 1 is missing in both sizes";
                           EXPECT_EQ(ReadBytes(Installed(s, 16, "02001.bmp")), s.m_originals[0].at("02001.bmp"));
                           EXPECT_EQ(CountOf(LogText(s), "1001\x81.bmp"), 2u) << LogText(s);
                           EXPECT_EQ(s.LostOriginals(), std::vector<std::string>{});
                       }}}});
    cases.push_back({"map of 100 000 rows",
                     small,
                     [](CToolSetup& s, CHolds&) {
                         std::string rows;
                         // The setup already wrote 12 rows, so 99 988 more make 100 000. Their IDs
                         // start at 500000 and 600000, clear of each other and of the rows already
                         // there.
                         for (int i = 0; i < 100000 - 12; ++i)
                             rows += std::to_string(500000 + i) + ",名" + std::to_string(i) + "," +
                                     std::to_string(600000 + i) + ",名\r\n";
                         WriteMap(s, rows);
                     },
                     {{kSwitch, kText119, kText109, true, [](const CToolSetup& s) {
                           AllSwitched(s);
                           // Each added row is missing once in each size: 2 x 99 988 = 199 976
                           // lines, none dropped and none doubled.
                           EXPECT_EQ(CountOf(LogText(s), "ファイルが存在しません\r\n"), 2u * (100000 - 12));
                       }}}});
    // Rows the loader refuses (its own test covers every form); one of each kind goes through the
    // program. A device name would make the copy read or write the device (the null device, a
    // serial port) whatever the extension.
    const struct {
        // Only the pointer goes into the table; it outlives this array because it points to a
        // string literal.
        const char* name;
        const char* row;
        const char* reason;
    } refused[] = {
        {"map with an old ID that leaves its folder", "..\\..\\x,a,2000,b\r\n", kPathInId},
        {"map with a new ID naming a stream", "1000,a,x:stream,b\r\n", kPathInId},
        {"map naming a device as the old ID", "NUL,a,2001,b\r\n", kDeviceId},
        {"map naming a device as a new ID of five bytes (not padded)", "1000,a,COM1.x,b\r\n", kDeviceId},
    };
    for (const auto& [name, row, reason] : refused) {
        // The row is copied into the lambda under its own name, because C++17 does not let a
        // lambda capture a structured binding directly.
        cases.push_back({name,
                         small,
                         [row = std::string(row)](CToolSetup& s, CHolds&) { WriteMap(s, row); },
                         {{kSwitch, Refused14(reason), "", false, [](const CToolSetup& s) {
                               NothingSwitched(s);
                               NoBackup(s);
                           }}}});
    }
    return cases;
}

TEST(HostileTest, EveryCaseEndsWithItsBoxStatusAndFilesAndLosesNoOriginal) {
    for (const CCase& c : Cases()) {
        if (!CaseChosen("TESSIVAL_HOSTILE_CASE", c.name)) continue;
        SCOPED_TRACE(c.name);
        const double started = NowMs();
        // The count so far, so that a failure in an earlier case neither stops this one nor marks
        // it as failed.
        const int failures = FailuresSoFar();
        // Each case gets a setup of its own, with its own options.
        CToolSetup setup(c.options);
        CHolds holds;
        if (c.arrange) c.arrange(setup, holds);
        // When the surroundings could not be made, the program is not started, since its results
        // would say nothing about the case. Cleanup still runs.
        if (FailuresSoFar() == failures) {
            // The tool lives in this inner block, so it is gone before the holds are released and
            // cleanup takes the surroundings apart.
            CTool tool(setup);
            EXPECT_TRUE(tool.Started());
            for (std::size_t i = 0; i < c.steps.size() && tool.Started(); ++i) {
                const CStep& step = c.steps[i];
                SCOPED_TRACE("step " + std::to_string(i + 1));
                CHolds stepHolds;
                const int beforeStep = FailuresSoFar();
                if (step.before) step.before(setup, stepHolds);
                // Later steps build on this one, so the rest of the case is given up; the check
                // that the program is still running is made all the same.
                if (FailuresSoFar() != beforeStep) break;
                // A wrong box does not end the step: the status line, the buttons and the files
                // are still checked, which shows how far the run had got.
                EXPECT_EQ(WithoutMissingLine(tool.RunToEnd(step.button, 300000)), step.box);
                tool.Run().Flush();
                EXPECT_EQ(tool.Run().StatusText(), step.status);
                // Polled for up to 3 seconds, so a button that changes a little after the box has
                // closed still passes.
                EXPECT_TRUE(WaitUntil([&] { return tool.Run().IsEnabled(kRestore) == step.restoreEnabled; }, 3000))
                    << "restore button enabled: " << !step.restoreEnabled;
                // Whatever went wrong, the user must be able to try again.
                EXPECT_TRUE(tool.Run().IsEnabled(kSwitch));
                // This has to come before the check, which reads and compares the same files.
                stepHolds.files.clear();
                if (step.check) step.check(setup);
            }
            // Still there and answering: no run left it crashed or hung. Ending it is not under
            // test here (the end-to-end tests close it every way a user can).
            EXPECT_TRUE(tool.Run().IsRunning()) << "the program ended on its own";
        }
        // Windows does not let a file be moved or deleted while it is open without shared delete
        // access, so the holds go before cleanup.
        holds.files.clear();
        if (c.cleanup) c.cleanup(setup);
        std::printf("[hostile] %-70s %s (%.1f s)\n", c.name, FailuresSoFar() != failures ? "FAILED" : "ok",
                    (NowMs() - started) / 1000);
    }
}

} // namespace
} // namespace tessival::test
