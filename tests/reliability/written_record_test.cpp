// The record of what the tool wrote, against the real program: KELOⅡ's own updates and repairs
// between the tool's runs, a map and old looks that change, a tool whose first switch wrote
// nothing, a switch killed part-way, and backups of earlier versions with no record. One table of
// cases; each ends with the installation as it should be and every original of the first backup
// still below KELO2 (in the backup, or renamed aside by a take-in).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "files/backup_list.h"
#include "files/registry_record.h"
#include "reliability/reliability_support.h"
#include "resource.h"
#include "win/checksum.h"
#include "win/file_system.h"
#include "win/handles.h"

namespace tessival::test {
namespace {

constexpr int kRows = 12; // of most cases; every fifth row has no old look (missingEvery 5)
constexpr int kExtra = 3; // installed bitmaps that no row names

std::string TakenInLine(std::size_t count) {
    return "KELOⅡの更新などで新しくなったビットマップ" + std::to_string(count) +
           "件を、バックアップに取り込みました。操作は必要ありません。";
}
// Question 119, with the lines of the bitmaps taken in and of the rows with no old look (in both sizes).
std::string SwitchBox(std::size_t takenIn, int rows) {
    std::string box = kText119;
    if (takenIn) box += "\n" + TakenInLine(takenIn);
    return box + "\n" + MissingLine(2 * static_cast<std::size_t>(rows / 5));
}
std::string RestoreBox(std::size_t takenIn) {
    return takenIn ? std::string(kText114) + "\n" + TakenInLine(takenIn) : std::string(kText114);
}

// The case's tool, installation and what the installation must hold at the end.
struct CRig {
    CToolSetup& setup;
    CFolderBytes expected[2]; // what must be installed at the end: the originals, and what updates wrote
    std::string exe;          // the program that the steps run
    int rows;

    std::string Installed(int s, const std::string& name) const {
        return setup.InstalledFolder(s == 0 ? 16 : 24) + "\\" + name;
    }
    // KELOⅡ writes a new bitmap (a newer date, other bytes) at each name; a name it did not have is added.
    void Update(const std::vector<std::pair<int, std::string>>& names, unsigned seed) {
        for (const auto& [s, name] : names) {
            const std::string bytes = MakeBmp(seed++, s == 0 ? 16 : 24);
            WriteLaterBytes(Installed(s, name), bytes);
            expected[s][name] = bytes;
        }
    }
    // A service pack: every installed bitmap rewritten, and one added in ICON16.
    void ServicePack(unsigned seed) {
        std::vector<std::pair<int, std::string>> names;
        for (int s = 0; s < 2; ++s)
            for (const auto& [name, bytes] : setup.m_originals[s]) names.emplace_back(s, name);
        names.emplace_back(0, "95000.bmp");
        Update(names, seed);
    }
    static constexpr std::size_t kServicePackFiles = 2 * (kRows + kExtra) + 1;

    std::string Run(int button) {
        CTool tool(exe);
        if (!tool.Started()) return "(no dialog)";
        const std::string box = tool.RunToEnd(button, 300000);
        EXPECT_TRUE(tool.Close());
        return box;
    }
    void Switch(std::size_t takenIn) { EXPECT_EQ(Run(IDC_SWITCH_BUTTON), SwitchBox(takenIn, rows)) << "switch"; }
    void Restore(std::size_t takenIn) { EXPECT_EQ(Run(IDC_RESTORE_BUTTON), RestoreBox(takenIn)) << "restore"; }

    // Installed bitmaps that differ from what they must hold, as "ICON16\name".
    std::vector<std::string> NotAsExpected() const {
        std::vector<std::string> differ;
        for (int s = 0; s < 2; ++s) {
            const CFolderBytes now = ReadFolder(setup.InstalledFolder(s == 0 ? 16 : 24));
            for (const auto& [name, bytes] : expected[s])
                if (!now.count(name) || now.at(name) != bytes)
                    differ.push_back(SizeFolderName(s == 0 ? 16 : 24) + "\\" + name);
        }
        return differ;
    }
    // Originals of the first backup that are in no folder of this version below KELO2 under their name.
    std::vector<std::string> OriginalsNotKept(const std::string& programFolder) const {
        std::vector<std::string> lost;
        for (int s = 0; s < 2; ++s) {
            const std::string prefix = "v" + setup.m_strVersion + "_" + SizeFolderName(s == 0 ? 16 : 24);
            std::vector<std::string> folders;
            WIN32_FIND_DATAA data;
            const CUniqueFind find(FindFirstFileA((programFolder + "\\KELO2\\" + prefix + "*").c_str(), &data));
            for (bool more = static_cast<bool>(find); more; more = FindNextFileA(find.get(), &data))
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    folders.push_back(programFolder + "\\KELO2\\" + data.cFileName);
            for (const auto& [name, bytes] : setup.m_originals[s]) {
                bool kept = false;
                for (const std::string& folder : folders) kept = kept || ReadBytes(folder + "\\" + name) == bytes;
                if (!kept) lost.push_back(SizeFolderName(s == 0 ? 16 : 24) + "\\" + name);
            }
        }
        return lost;
    }
    bool AnythingSetAside(const std::string& programFolder) const {
        WIN32_FIND_DATAA data;
        const CUniqueFind find(FindFirstFileA((programFolder + "\\KELO2\\*.replaced-*").c_str(), &data));
        return static_cast<bool>(find);
    }
};

void WriteSwitchedFlag(DWORD switched) {
    CUniqueKey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessival\\5.0", 0, KEY_SET_VALUE, key.put()), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key.get(), kSwitchedValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&switched), 4),
              ERROR_SUCCESS);
}

std::string RecordFile(const CToolSetup& setup) {
    return setup.m_strProgramFolder + "\\KELO2\\v" + setup.m_strVersion + "_Written.lst";
}

struct CCase {
    const char* name;
    int rows;
    std::function<void(CRig&)> steps;
    bool noneSetAside = false; // nothing changed behind the tool: no backup file is renamed aside
    std::string keptIn;        // the program folder whose KELO2 keeps the originals; empty: the setup's
};

std::vector<CCase> Cases() {
    std::vector<CCase> cases;
    // ---- the update table ----
    cases.push_back(
        {"a service pack of every bitmap, plus a new one, between two switches, then a restore", kRows, [](CRig& r) {
             r.Switch(0);
             r.ServicePack(7000000);
             r.Switch(CRig::kServicePackFiles);
             r.Restore(0);
         }});
    cases.push_back(
        {"a repair of three bitmaps (two mapped, one not) between two switches, then a restore", kRows, [](CRig& r) {
             r.Switch(0);
             r.Update({{0, "02000.bmp"}, {1, "02003.bmp"}, {0, "90001.bmp"}}, 7100000);
             r.Switch(3);
             r.Restore(0);
         }});
    cases.push_back({"a service pack after a restore, then a second restore", kRows, [](CRig& r) {
                         r.Switch(0);
                         r.Restore(0);
                         r.ServicePack(7200000);
                         r.Restore(CRig::kServicePackFiles);
                         // And what the update installed is the original from now on.
                         r.Switch(0);
                         r.Restore(0);
                     }});
    // ---- the lock-out ----
    cases.push_back({"a switch with no KELO folder, that folder deleted, the tool unpacked elsewhere with KELO", kRows,
                     [](CRig& r) {
                         const std::string a = r.setup.m_strProgramFolder;
                         const std::string b = r.setup.Root() / "展開した表示ツール";
                         MakeDirs(b);
                         ASSERT_TRUE(CopyFileA(r.setup.m_strExe.c_str(), (b + "\\Tessival.exe").c_str(), FALSE));
                         ASSERT_TRUE(CopyFileA(r.setup.Map().c_str(), (b + "\\IconIDMap.csv").c_str(), FALSE));
                         for (int size : {16, 24}) {
                             MakeDirs(OldLookFolder(b, size));
                             for (const auto& [name, bytes] : ReadFolder(r.setup.OldLookFolder(size)))
                                 WriteBytes(OldLookFolder(b, size) + "\\" + name, bytes);
                         }
                         RemoveTree(a + "\\KELO");
                         EXPECT_EQ(r.Run(IDC_SWITCH_BUTTON), kText141) << "nothing to switch to";
                         RemoveTree(a);
                         r.exe = b + "\\Tessival.exe";
                         r.Switch(0);
                         EXPECT_EQ(r.NotAsExpected().size(), 2u * (kRows - 2)) << "switched in the new folder";
                         r.Restore(0);
                     },
                     true, "B"});
    // ---- guards ----
    cases.push_back({"the map drops a row and a row's old look is redrawn between two switches, then a restore", kRows,
                     [](CRig& r) {
                         r.Switch(0);
                         std::string map = ReadBytes(r.setup.Map()).value_or("");
                         const std::size_t first = map.find("\r\n") + 2;
                         map.erase(first, map.find("\r\n", first) + 2 - first); // row 1000 -> 2000
                         WriteBytes(r.setup.Map(), map);
                         for (int size : {16, 24})
                             WriteLaterBytes(r.setup.OldLookFolder(size) + "\\1001.bmp",
                                             MakeBmp(7300000u + size, size));
                         EXPECT_EQ(r.Run(IDC_SWITCH_BUTTON), SwitchBox(0, kRows));
                         EXPECT_EQ(ReadBytes(r.Installed(0, "02001.bmp")), MakeBmp(7300016u, 16)) << "the new drawing";
                         r.Restore(0);
                     },
                     true});
    cases.push_back({"a second switch of redrawn old looks killed part-way, run again, then a restore", 150,
                     [](CRig& r) {
                         r.Switch(0);
                         std::vector<std::pair<std::string, std::string>> drawn; // installed path, new old look
                         for (int i = 0; i < 150; ++i) {
                             if (i % 5 == 4) continue;
                             for (int s = 0; s < 2; ++s) {
                                 const std::string bytes = MakeBmp(7400000u + 4u * i + s, s == 0 ? 16 : 24);
                                 WriteLaterBytes(r.setup.OldLookFolder(s == 0 ? 16 : 24) + "\\" +
                                                     std::to_string(1000 + i) + ".bmp",
                                                 bytes);
                                 drawn.emplace_back(r.Installed(s, "0" + std::to_string(2000 + i) + ".bmp"), bytes);
                             }
                         }
                         {
                             CTool tool(r.exe);
                             ASSERT_TRUE(tool.Started());
                             ASSERT_TRUE(tool.Run().ClickAfterRun(IDC_SWITCH_BUTTON));
                             const auto third = [&] {
                                 std::size_t done = 0;
                                 for (const auto& [path, bytes] : drawn) done += ReadBytes(path) == bytes;
                                 return done >= drawn.size() / 3;
                             };
                             const bool reached = WaitUntil(third, 120000, 0);
                             tool.Kill();
                             ASSERT_TRUE(reached) << "waited 120 s for a third of the new drawings to be installed";
                         }
                         EXPECT_EQ(r.Run(IDC_SWITCH_BUTTON), SwitchBox(0, 150))
                             << "the cut-off copies are the tool's: nothing taken in";
                         r.Restore(0);
                     },
                     true});
    cases.push_back(
        {"a take-in cut off after its commit, one file renamed in and one not, then a restore", kRows, [](CRig& r) {
             r.Switch(0);
             r.Update({{0, "02000.bmp"}, {0, "90001.bmp"}}, 7700000);
             // What the switch's take-in leaves when it is cut off between its renames:
             // the staged list (its commit), 02000 renamed in with its original set
             // aside, 90001 still staged.
             const std::string backup = r.setup.BackupFolder(16);
             const std::string staged = backup + ".partial", aside = backup + ".replaced-1";
             CBackupList list;
             ASSERT_EQ(list.Read(backup), ListState::kGood);
             for (const char* name : {"02000.bmp", "90001.bmp"}) {
                 const std::string bytes = r.expected[0][name];
                 list.Add({name, bytes.size(), Fnv1a64(bytes), false});
             }
             MakeDirs(staged);
             MakeDirs(aside);
             CCopyFailure failure;
             ASSERT_EQ(list.Write(staged, nullptr, &failure), static_cast<DWORD>(ERROR_SUCCESS));
             WriteBytes(staged + "\\90001.bmp", r.expected[0]["90001.bmp"]);
             ASSERT_TRUE(MoveFileA((backup + "\\02000.bmp").c_str(), (aside + "\\02000.bmp").c_str()));
             WriteBytes(backup + "\\02000.bmp", r.expected[0]["02000.bmp"]);
             r.Restore(1); // 90001, the one the cut left staged
             EXPECT_FALSE(PathExists(staged)) << "the take-in is finished";
         }});
    // ---- backups of an earlier version, which kept no record ----
    cases.push_back({"no record, the registry saying switched: nothing unknown is taken in, the restore as before",
                     kRows, [](CRig& r) {
                         r.Switch(0);
                         DeleteFileA(RecordFile(r.setup).c_str());
                         r.Update({{0, "02000.bmp"}, {0, "90001.bmp"}}, 7500000);
                         // Either may be the earlier version's old look: both go back to the backup's.
                         r.expected[0]["02000.bmp"] = r.setup.m_originals[0]["02000.bmp"];
                         r.expected[0]["90001.bmp"] = r.setup.m_originals[0]["90001.bmp"];
                         r.Switch(0);
                         r.Restore(0);
                         // The complete restore made the record complete: updates are taken in again.
                         r.Update({{1, "02001.bmp"}}, 7510000);
                         r.Switch(1);
                         r.Restore(0);
                     }});
    cases.push_back({"no record, the registry saying restored: every change is a newer original", kRows, [](CRig& r) {
                         r.Switch(0);
                         r.Restore(0);
                         DeleteFileA(RecordFile(r.setup).c_str());
                         WriteSwitchedFlag(0);
                         r.Update({{0, "02000.bmp"}, {1, "90002.bmp"}}, 7600000);
                         r.Switch(2);
                         r.Restore(0);
                     }});
    return cases;
}

TEST(WrittenRecord, WhatKeloInstallsIsKeptAndEveryOriginalStaysBelowKelo2) {
    for (const CCase& c : Cases()) {
        if (!CaseChosen("TESSIVAL_WRITTEN_CASE", c.name)) continue;
        SCOPED_TRACE(c.name);
        const double started = NowMs();
        const int failures = FailuresSoFar();
        CSetupOptions options;
        options.rows = c.rows;
        options.extraInstalled = kExtra;
        options.missingEvery = 5;
        CToolSetup setup(options);
        CRig rig{setup, {setup.m_originals[0], setup.m_originals[1]}, setup.m_strExe, c.rows};
        c.steps(rig);
        const std::string kept = c.keptIn == "B" ? setup.Root() / "展開した表示ツール" : setup.m_strProgramFolder;
        EXPECT_EQ(rig.NotAsExpected(), std::vector<std::string>{}) << "installed at the end";
        EXPECT_EQ(rig.OriginalsNotKept(kept), std::vector<std::string>{}) << "the first backup's originals";
        if (c.noneSetAside) {
            EXPECT_FALSE(rig.AnythingSetAside(kept)) << "nothing changed behind the tool";
        }
        CInstallRegistry::ClearRecord();
        std::printf("[written] %-100s %s (%.1f s)\n", c.name, FailuresSoFar() != failures ? "FAILED" : "ok",
                    (NowMs() - started) / 1000);
    }
}

} // namespace
} // namespace tessival::test
