// The originals survive a moved, copied or upgraded tool: the real program in folder A and a copy
// of it in folder B (the program, the map and KELO\, never KELO2\), with the record in the
// registry as the switch leaves it, deleted, unwritable or naming what is gone. One table of cases;
// after each step the box, the status line, the restore button, the installed bitmaps, the bytes
// of every backup and the record are as stated, and no original is lost.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/handles.h"
#include "files/registry_record.h"
#include "reliability/reliability_support.h"
#include "resource.h"

namespace tessival::test {
namespace {

constexpr int kSwitch = IDC_SWITCH_BUTTON;
constexpr int kRestore = IDC_RESTORE_BUTTON;
constexpr int kStartOnly = 0;
const std::string kRecord = std::string("SOFTWARE\\Tessival\\5.0");

// Folder A is the setup's program folder; B the copy; C another tool's folder with a backup of
// another version; "gone" a folder that does not exist.
struct CFolders {
    CToolSetup& setup;
    std::string a, b, c, gone;
    std::string Of(char name) const { return name == 'A' ? a : name == 'B' ? b : name == 'C' ? c : gone; }
    std::string Exe(char name) const { return Of(name) + "\\Tessival.exe"; }
    std::string Backup(char name, int size) const { return BackupFolder(Of(name), setup.m_strVersion, size); }
};

void CopyFolderFiles(const std::string& from, const std::string& to) {
    MakeDirs(to);
    for (const auto& [name, bytes] : ReadFolder(from)) WriteBytes(to + "\\" + name, bytes);
}

// What a user copies to move or upgrade the tool: the program, the map and KELO\, not KELO2\.
void CopyTool(const CFolders& f) {
    MakeDirs(f.b);
    ASSERT_TRUE(CopyFileA(f.setup.m_strExe.c_str(), f.Exe('B').c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(f.setup.Map().c_str(), (f.b + "\\IconIDMap.csv").c_str(), FALSE));
    for (int size : {16, 24}) CopyFolderFiles(f.setup.OldLookFolder(size), OldLookFolder(f.b, size));
}

// ---- the record ----

// "none" when there is no key, else the Switched flag and the folder named, as "1 C:\...\KELO2".
std::string ReadRecord(const std::string& keyName = kRecord) {
    CUniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return "none";
    DWORD switched = 99, size = sizeof switched;
    RegQueryValueExA(key.get(), kSwitchedValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&switched), &size);
    char folder[1024] = {};
    size = sizeof folder - 1;
    RegQueryValueExA(key.get(), kBackupFolderValue, nullptr, nullptr, reinterpret_cast<BYTE*>(folder), &size);
    return std::to_string(switched) + " " + folder;
}

void WriteRecord(const std::string& keyName, DWORD switched, const std::string& folder) {
    CUniqueKey key;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key.get(), kSwitchedValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&switched), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key.get(), kBackupFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             static_cast<DWORD>(folder.size() + 1)),
              ERROR_SUCCESS);
}

// The tool's key made so that the registry refuses the record below it. Wine does not enforce a
// key's access list (a DACL that grants reading alone still lets the user create subkeys), so the
// key is made volatile: a volatile key refuses every lasting subkey, the record's included.
void DenyRecord() {
    CUniqueKey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRecordKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_READ, nullptr,
                              key.put(), nullptr),
              ERROR_SUCCESS);
    CUniqueKey probe;
    ASSERT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRecord.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                              nullptr, probe.put(), nullptr),
              ERROR_SUCCESS)
        << "the record's key can still be made";
}

// ---- the files ----

// The installed bitmaps: "originals", "old look" (every mapped one switched, the rest original),
// or "mixed".
std::string InstalledLook(const CToolSetup& s) {
    bool originals = true, oldLook = true;
    for (int i = 0; i < 2; ++i) {
        const int size = i == 0 ? 16 : 24;
        for (const auto& [name, bytes] : s.m_originals[i]) {
            const auto now = ReadBytes(s.InstalledFolder(size) + "\\" + name);
            const auto old = s.m_oldLook[i].find(name);
            if (now != bytes) originals = false;
            if (now != (old != s.m_oldLook[i].end() ? old->second : bytes)) oldLook = false;
        }
    }
    return originals ? "originals" : oldLook ? "old look" : "mixed";
}

// A backup folder pair: "originals" when both hold exactly the originals, "none" when neither
// exists nor is staged, else what was found.
std::string BackupState(const CFolders& f, char folder) {
    bool any = false, exact = true;
    for (int i = 0; i < 2; ++i) {
        const std::string dir = f.Backup(folder, i == 0 ? 16 : 24);
        const bool there = GetFileAttributesA(dir.c_str()) != INVALID_FILE_ATTRIBUTES;
        const bool staged = GetFileAttributesA((dir + ".partial").c_str()) != INVALID_FILE_ATTRIBUTES;
        any = any || there || staged;
        if (!there || ReadBackupFolder(dir) != f.setup.m_originals[i]) exact = false;
    }
    if (exact) return "originals";
    return any ? "partial or different" : "none";
}

// Originals that are neither installed nor in a complete backup of A or B.
std::vector<std::string> Lost(const CFolders& f) {
    std::vector<std::string> lost;
    for (int i = 0; i < 2; ++i) {
        const int size = i == 0 ? 16 : 24;
        for (const auto& [name, bytes] : f.setup.m_originals[i]) {
            if (ReadBytes(f.setup.InstalledFolder(size) + "\\" + name) == bytes) continue;
            bool kept = false;
            for (char folder : {'A', 'B'})
                kept = kept || (BackupState(f, folder) == "originals" &&
                                ReadBytes(f.Backup(folder, size) + "\\" + name) == bytes);
            if (!kept) lost.push_back(SizeFolderName(size) + "\\" + name);
        }
    }
    return lost;
}

std::size_t StagedFiles(const CFolders& f, char folder) {
    return ListFiles(f.Backup(folder, 16) + ".partial").size() + ListFiles(f.Backup(folder, 24) + ".partial").size();
}

using CAction = std::function<void(const CFolders&)>;
using CCondition = std::function<bool(const CFolders&)>;

struct CStep {
    char folder; // where the program runs: 'A' or 'B'
    int button;  // kStartOnly: started and looked at
    const char* box;
    const char* status;
    bool restoreEnabled;
    const char* installed; // InstalledLook after the step; nullptr: any, as long as nothing is lost
    const char* backupA;   // BackupState of A and B; nullptr: any
    const char* backupB;
    std::string record;       // ReadRecord after the step, folders as letters ("1 A"); empty: not checked
    CAction before = {};      // with no program running
    CCondition killWhen = {}; // killed the moment this holds after the click; no box then
    const char* killWhat = "";
    CAction check = {}; // more to see after the step
};

struct CCase {
    const char* name;
    int rows;
    CAction arrange; // before the first step
    std::vector<CStep> steps;
    CAction cleanup = {};
    // The user deleted the only backup: the originals are gone, and the case shows that nothing
    // else is touched.
    bool backupDeleted = false;
};

std::string RecordOf(const CFolders& f, const std::string& expected) {
    if (expected.size() < 3 || expected[1] != ' ') return expected;
    return expected.substr(0, 2) + f.Of(expected[2]) + "\\KELO2";
}

// The log of the last run names the record it could not write (a lasting key below a volatile one),
// with the error's number and the system's text for it.
void RecordLineLogged(const CFolders& f) {
    const std::string log = ReadBytes(f.setup.Log()).value_or("");
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_CHILD_MUST_BE_VOLATILE, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string system = text ? text : "";
    if (text) LocalFree(text);
    while (!system.empty() && (system.back() == '\n' || system.back() == '\r' || system.back() == ' '))
        system.pop_back();
    ASSERT_NE(system, "") << "the system has no text for error 1021";
    EXPECT_NE(log.find("HKEY_LOCAL_MACHINE\\" + kRecord +
                       " : 切り替えの記録を書き込めませんでした (エラー 1021: " + system + ")\r\n"),
              std::string::npos)
        << log;
}

const char* const kOld = "old look";
const char* const kOrig = "originals";
const char* const kNone = "none";

std::vector<CCase> Cases() {
    // The first step of most cases: a switch in A, which takes the backup and records it.
    const CStep switchInA{'A', kSwitch, kText119, kText109, true, kOld, kOrig, kNone, "1 A"};
    const CStep restoreInA{'A', kRestore, kText114, kText114, true, kOrig, kOrig, nullptr, "0 A"};
    std::vector<CCase> cases;

    cases.push_back({"moved: a switch in A, then B takes A's backup and restores from it",
                     12,
                     CopyTool,
                     {switchInA,
                      {'B', kStartOnly, "", "", true, kOld, kOrig, kNone, "1 A"},
                      {'B', kRestore, kText114, kText114, true, kOrig, kOrig, kOrig, "0 B"},
                      {'B', kSwitch, kText119, kText109, true, kOld, kOrig, kOrig, "1 B"}}});

    cases.push_back({"moved: a switch from B takes no backup of switched bitmaps",
                     12,
                     CopyTool,
                     {switchInA,
                      {'B', kSwitch, kText119, kText109, true, kOld, kOrig, kOrig, "1 B"},
                      {'B', kRestore, kText114, kText114, true, kOrig, kOrig, kOrig, "0 B"}}});

    cases.push_back(
        {"moved, and A deleted before B starts: refused, nothing touched",
         12,
         CopyTool,
         {switchInA,
          {'B', kStartOnly, "", "", false, kOld, kNone, kNone, "1 A", [](const CFolders& f) { RemoveTree(f.a); }},
          {'B', kSwitch, kText126, "", false, kOld, kNone, kNone, "1 A"},
          {'B',
           kSwitch,
           kText126,
           "",
           false,
           kOld,
           kNone,
           kNone,
           "1 A",
           {},
           {},
           "",
           [](const CFolders& f) { EXPECT_FALSE(ReadBytes(f.b + "\\Tessival.log")) << "nothing to log"; }}},
         {},
         true});

    cases.push_back({"switched with no record (key deleted): the bitmaps give it away",
                     12,
                     CopyTool,
                     {switchInA,
                      {'B', kSwitch, kText126, "", false, kOld, kOrig, kNone, "none",
                       [](const CFolders&) { CInstallRegistry::ClearRecord(); }},
                      // A's backup is still there and still its own.
                      {'A', kRestore, kText114, kText114, true, kOrig, kOrig, kNone, "0 A"}}});

    cases.push_back(
        {"the record cannot be written: the switch works and the log says so",
         12,
         [](const CFolders&) { DenyRecord(); },
         {{'A', kSwitch, kText119, kText109, true, kOld, kOrig, kNone, "none", {}, {}, "", RecordLineLogged},
          {'A', kRestore, kText114, kText114, true, kOrig, kOrig, kNone, "none", {}, {}, "", RecordLineLogged}},
         [](const CFolders&) { CInstallRegistry::ClearRecord(); }});

    cases.push_back({"a record of another version, naming a folder with that version's backup",
                     12,
                     [](const CFolders& f) {
                         // C holds a complete backup of version 4.0: other bitmaps than 5.0's originals.
                         for (int size : {16, 24}) {
                             const std::string dir = BackupFolder(f.c, "4.0", size);
                             MakeDirs(dir);
                             WriteBytes(dir + "\\02000.bmp", MakeBmp(77, size));
                         }
                         WriteRecord("SOFTWARE\\Tessival\\4.0", 1, f.c + "\\KELO2");
                     },
                     {{'A', kStartOnly, "", "", false, kOrig, kNone, kNone, "none"},
                      {'A', kSwitch, kText119, kText109, true, kOld, kOrig, kNone, "1 A"},
                      {'A', kRestore, kText114, kText114, true, kOrig, kOrig, kNone, "0 A", [](const CFolders& f) {
                           EXPECT_EQ(ReadRecord("SOFTWARE\\Tessival\\4.0"), "1 " + f.c + "\\KELO2");
                       }}}});

    cases.push_back({"this version's record naming a folder that holds only another version's backup",
                     12,
                     [](const CFolders& f) {
                         for (int size : {16, 24}) {
                             MakeDirs(BackupFolder(f.c, "4.0", size));
                             WriteBytes(BackupFolder(f.c, "4.0", size) + "\\02000.bmp", MakeBmp(77, size));
                         }
                         WriteRecord(kRecord, 0, f.c + "\\KELO2");
                     },
                     {{'A', kStartOnly, "", "", false, kOrig, kNone, kNone, "0 C"},
                      {'A', kSwitch, kText119, kText109, true, kOld, kOrig, kNone, "1 A"}}});

    cases.push_back({"a record naming a folder that no longer exists",
                     12,
                     [](const CFolders& f) { WriteRecord(kRecord, 0, f.gone + "\\KELO2"); },
                     {{'A', kStartOnly, "", "", false, kOrig, kNone, kNone, "0 G"},
                      {'A', kSwitch, kText119, kText109, true, kOld, kOrig, kNone, "1 A"},
                      restoreInA}});

    // ---- kills, with a few hundred bitmaps so a copy takes long enough to be cut ----
    // The kill races the first copies, so how many bitmaps it left switched is printed, not
    // asserted: whatever that number, the next switch completes and the restore gives all back.
    cases.push_back({"killed once the record says switched, as the switch's copies begin",
                     150,
                     {},
                     {{'A',
                       kSwitch,
                       "",
                       nullptr,
                       false,
                       nullptr,
                       kOrig,
                       kNone,
                       "1 A",
                       {},
                       [](const CFolders&) { return ReadRecord().rfind("1 ", 0) == 0; },
                       "the record to say switched"},
                      {'A', kSwitch, kText119, kText109, true, kOld, kOrig, kNone, "1 A"},
                      restoreInA}});

    cases.push_back({"killed while B copies A's backup into its KELO2",
                     150,
                     CopyTool,
                     {switchInA,
                      {'B',
                       kRestore,
                       "",
                       nullptr,
                       false,
                       kOld,
                       kOrig,
                       nullptr,
                       "1 A",
                       {},
                       [](const CFolders& f) { return StagedFiles(f, 'B') > 0; },
                       "a file in B's staged backup"},
                      {'B', kStartOnly, "", "", true, kOld, kOrig, nullptr, "1 A"},
                      {'B', kRestore, kText114, kText114, true, kOrig, kOrig, kOrig, "0 B"}}});
    return cases;
}

void RunStep(const CFolders& f, const CStep& step, std::unique_ptr<CTool>& tool) {
    tool = std::make_unique<CTool>(f.Exe(step.folder));
    ASSERT_TRUE(tool->Started()) << "no dialog in " << step.folder;
    if (step.killWhen) {
        ASSERT_TRUE(tool->Run().ClickAfterRun(step.button));
        const bool reached = WaitUntil([&] { return step.killWhen(f) || !tool->Run().IsRunning(); }, 120000, 0);
        tool->Kill();
        tool.reset();
        ASSERT_TRUE(reached) << "waited 120 s for " << step.killWhat;
        std::printf(
            "[originals]   killed at %s: %d of %d mapped bitmaps switched, %zu files staged in B, record \"%s\"\n",
            step.killWhat, f.setup.SwitchedCount().first, f.setup.SwitchedCount().second, StagedFiles(f, 'B'),
            ReadRecord().c_str());
        return;
    }
    if (step.button != kStartOnly) {
        EXPECT_EQ(WithoutMissingLine(tool->RunToEnd(step.button, 300000)), step.box);
    }
    tool->Run().Flush();
    EXPECT_EQ(tool->Run().StatusText(), step.status);
    EXPECT_TRUE(WaitUntil([&] { return tool->Run().IsEnabled(kRestore) == step.restoreEnabled; }, 3000))
        << "restore button enabled: " << !step.restoreEnabled;
    EXPECT_TRUE(tool->Run().IsEnabled(kSwitch));
}

TEST(Originals, EveryCaseKeepsTheOriginalsWhereverTheToolRuns) {
    for (const CCase& c : Cases()) {
        if (!CaseChosen("TESSIVAL_ORIGINALS_CASE", c.name)) continue;
        SCOPED_TRACE(c.name);
        const double started = NowMs();
        const int failures = FailuresSoFar();
        CSetupOptions options;
        options.rows = c.rows;
        options.missingEvery = 5;
        CToolSetup setup(options);
        CFolders f{setup, setup.m_strProgramFolder, setup.Root() / "新しいツール表", setup.Root() / "old tool",
                   setup.Root() / "gone"};
        if (c.arrange) c.arrange(f);
        for (std::size_t i = 0; i < c.steps.size() && FailuresSoFar() == failures; ++i) {
            const CStep& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1) + " in " + step.folder);
            if (step.before) step.before(f);
            std::unique_ptr<CTool> tool;
            RunStep(f, step, tool);
            if (step.installed) {
                EXPECT_EQ(InstalledLook(setup), step.installed);
            }
            if (step.backupA) {
                EXPECT_EQ(BackupState(f, 'A'), step.backupA);
            }
            if (step.backupB) {
                EXPECT_EQ(BackupState(f, 'B'), step.backupB);
            }
            if (!step.record.empty()) {
                EXPECT_EQ(ReadRecord(), RecordOf(f, step.record));
            }
            if (!c.backupDeleted) {
                EXPECT_EQ(Lost(f), std::vector<std::string>{});
            }
            if (step.check) step.check(f);
            if (tool) {
                EXPECT_TRUE(tool->Run().IsRunning()) << "the program ended on its own";
                EXPECT_TRUE(tool->Close());
            }
        }
        if (c.cleanup) c.cleanup(f);
        std::printf("[originals] %-90s %s (%.1f s)\n", c.name, FailuresSoFar() != failures ? "FAILED" : "ok",
                    (NowMs() - started) / 1000);
    }
}

} // namespace
} // namespace tessival::test
