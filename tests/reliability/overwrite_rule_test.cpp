// No byte is overwritten unread, against the real program from the command line: a backup copy
// damaged at its own size, updates at the backup's size and time (also the one that lands between
// a switch's first look and its write, from a test build's hook), a bitmap cut to 0 bytes, and a
// restore whose writes a power cut undid. One table; each case ends with every original of the
// first backup whole below KELO2, the update's bitmaps installed where it wrote them, and no
// 0-byte or broken bitmap installed after a restore. Then the real race: a program that rewrites
// installed bitmaps while a switch runs, many times.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/bitmap_check.h"
#include "reliability/reliability_support.h"
#include "runs/exit_codes.h"
#include "win/file_system.h"
#include "win/handles.h"

namespace tessival::test {
namespace {

constexpr int kRows = 12;
constexpr DWORD kRunLimitMs = 120000;

std::string SizeName(int s) {
    return SizeFolderName(s == 0 ? 16 : 24);
}

FILETIME LastWrite(const std::string& path) {
    FILETIME time{};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) time = data.ftLastWriteTime;
    return time;
}

void SetLastWrite(const std::string& path, const FILETIME& time) {
    const CUniqueFile file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file) << path;
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time)) << path;
}

// The case's seat, what must be installed at the end, and the runs.
struct CRig {
    CToolSetup& setup;
    CFolderBytes expected[2];
    std::string exe;
    std::vector<std::string> lostByCase; // originals the case's set-up itself destroyed, as "ICON16\name"

    std::string Installed(int s, const std::string& name) const {
        return setup.InstalledFolder(s == 0 ? 16 : 24) + "\\" + name;
    }
    std::string Backup(int s, const std::string& name) const {
        return setup.BackupFolder(s == 0 ? 16 : 24) + "\\" + name;
    }
    std::string Log() const { return ReadBytes(setup.Log()).value_or(""); }

    DWORD Command(const std::string& args, const std::string& program = {}) {
        CCommandLineRun run(program.empty() ? exe : program, args, setup.m_strProgramFolder + "\\..\\output.txt");
        const std::optional<DWORD> code = run.WaitForExit(kRunLimitMs);
        EXPECT_TRUE(code) << args << " did not end within " << kRunLimitMs << " ms";
        return code.value_or(9999);
    }
    void Switch(DWORD expectedCode = kExitAllDone) { EXPECT_EQ(Command("/switch"), expectedCode) << "/switch"; }
    void Restore() { EXPECT_EQ(Command("/restore"), kExitAllDone) << "/restore\n" << Log(); }
    // KELOⅡ's update or repair: new bytes of the same size at name, installed and expected there;
    // with sameTime, stamped with the backup copy's last-write time.
    void Update(int s, const std::string& name, unsigned seed, bool sameTime) {
        const std::string bytes = MakeBmp(seed, s == 0 ? 16 : 24);
        ASSERT_EQ(bytes.size(), setup.m_originals[s][name].size());
        WriteBytes(Installed(s, name), bytes);
        if (sameTime) SetLastWrite(Installed(s, name), LastWrite(Backup(s, name)));
        expected[s][name] = bytes;
    }

    std::vector<std::string> NotAsExpected() const {
        std::vector<std::string> differ;
        for (int s = 0; s < 2; ++s) {
            const CFolderBytes now = ReadFolder(setup.InstalledFolder(s == 0 ? 16 : 24));
            for (const auto& [name, bytes] : expected[s])
                if (!now.count(name) || now.at(name) != bytes) differ.push_back(SizeName(s) + "\\" + name);
        }
        return differ;
    }
    std::vector<std::string> BrokenInstalled() const {
        std::vector<std::string> broken;
        for (int s = 0; s < 2; ++s)
            for (const auto& [name, bytes] : ReadFolder(setup.InstalledFolder(s == 0 ? 16 : 24)))
                if (!IsWholeBitmap(bytes)) broken.push_back(SizeName(s) + "\\" + name);
        return broken;
    }
    // Originals of the first backup whole in no folder of this version below KELO2.
    std::vector<std::string> OriginalsNotKept() const {
        std::vector<std::string> lost;
        for (int s = 0; s < 2; ++s) {
            const std::string kelo2 = setup.m_strProgramFolder + "\\KELO2\\";
            std::vector<std::string> folders;
            WIN32_FIND_DATAA data;
            const CUniqueFind find(
                FindFirstFileA((kelo2 + "v" + setup.m_strVersion + "_" + SizeName(s) + "*").c_str(), &data));
            for (bool more = static_cast<bool>(find); more; more = FindNextFileA(find.get(), &data))
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(kelo2 + data.cFileName);
            for (const auto& [name, bytes] : setup.m_originals[s]) {
                bool kept = false;
                for (const std::string& folder : folders) kept = kept || ReadBytes(folder + "\\" + name) == bytes;
                if (!kept) lost.push_back(SizeName(s) + "\\" + name);
            }
        }
        return lost;
    }
};

struct CCase {
    const char* name;
    std::function<void(CRig&)> steps;
};

std::vector<CCase> Cases() {
    std::vector<CCase> cases;
    cases.push_back(
        {"a backup copy zeroed after its headers at its own size, on a restored seat, then a switch", [](CRig& r) {
             r.Switch();
             r.Restore();
             const std::string copy = r.Backup(0, "02000.bmp");
             std::string zeroed = *ReadBytes(copy);
             std::fill(zeroed.begin() + 54, zeroed.end(), '\0');
             const FILETIME time = LastWrite(copy);
             WriteBytes(copy, zeroed);
             SetLastWrite(copy, time);
             r.Switch();
             EXPECT_EQ(ReadBytes(copy), r.setup.m_originals[0]["02000.bmp"]) << "mended";
             EXPECT_NE(r.Log().find("作り直しました"), std::string::npos) << r.Log();
             EXPECT_EQ(r.Command("/verify"), 0u) << "the mended backup reads whole";
             r.Restore();
         }});
    cases.push_back(
        {"a backup copy zeroed and its installed bitmap cut to 0 bytes: that row is not written", [](CRig& r) {
             r.Switch();
             r.Restore();
             const std::string copy = r.Backup(1, "02001.bmp");
             WriteBytes(copy, std::string(r.setup.m_originals[1]["02001.bmp"].size(), '\0'));
             WriteBytes(r.Installed(1, "02001.bmp"), "");
             r.lostByCase = {"ICON24\\02001.bmp"};
             r.Switch(kExitRowsMissing);
             EXPECT_NE(r.Log().find("ICON24\\02001.bmp : 元のアイコンがバックアップにもインストール先にも"),
                       std::string::npos)
                 << r.Log();
             EXPECT_EQ(ReadBytes(r.Installed(0, "02001.bmp")), r.setup.m_oldLook[0]["02001.bmp"])
                 << "the other size's row is switched";
             // Left as it was: the restore brings back the rest, and names the damaged copy.
             r.expected[1].erase("02001.bmp");
             EXPECT_EQ(r.Command("/restore"), kExitBackupDamaged) << r.Log();
         }});
    cases.push_back({"a repair at the backup copy's size and time on a switched seat: /status 4, a second switch "
                     "takes it in, the restore keeps it",
                     [](CRig& r) {
                         r.Switch();
                         r.Update(0, "02002.bmp", 8100000, true);
                         r.Update(1, "02003.bmp", 8100001, true);
                         EXPECT_EQ(r.Command("/status"), kStatusNewerOriginals) << "newer originals, not a switch cut";
                         r.Switch();
                         EXPECT_NE(r.Log().find("バックアップに取り込みました"), std::string::npos) << r.Log();
                         r.Restore();
                     }});
    for (const bool first : {true, false}) {
        cases.push_back({first ? "an update in the window between a first switch's look and its write"
                               : "an update in the window between a second switch's look and its write",
                         [first](CRig& r) {
                             if (!first) r.Switch();
                             // The test build writes it over the target right before the copy opens it.
                             const std::string window = r.setup.Root() / "window";
                             for (int s = 0; s < 2; ++s) {
                                 MakeDirs(window + "\\" + SizeName(s));
                                 const std::string name = s == 0 ? "02004.bmp" : "02005.bmp";
                                 const std::string bytes = MakeBmp(8200000u + s, s == 0 ? 16 : 24);
                                 WriteBytes(window + "\\" + SizeName(s) + "\\" + name, bytes);
                                 r.expected[s][name] = bytes;
                             }
                             // The test build runs from the program folder, as the tool does.
                             const std::string hooked = r.setup.m_strProgramFolder + "\\TessivalWindow.exe";
                             ASSERT_TRUE(CopyFileA(TESSIVAL_WINDOW_UPDATE_EXE, hooked.c_str(), FALSE));
                             SetEnvironmentVariableA("TESSIVAL_WINDOW_UPDATE", window.c_str());
                             const DWORD code = r.Command("/switch", hooked);
                             DeleteFileA(hooked.c_str());
                             SetEnvironmentVariableA("TESSIVAL_WINDOW_UPDATE", nullptr);
                             EXPECT_EQ(code, kExitAllDone);
                             EXPECT_TRUE(PathExists(window + "\\ICON16\\02004.bmp.done")) << "the hook updated";
                             EXPECT_TRUE(PathExists(window + "\\ICON24\\02005.bmp.done")) << "the hook updated";
                             EXPECT_EQ(ReadBytes(r.Installed(0, "02004.bmp")), r.setup.m_oldLook[0]["02004.bmp"])
                                 << "switched after the take-in";
                             r.Restore();
                         }});
    }
    cases.push_back(
        {"bitmaps cut to 0 bytes after a switch (an update stopped half-way), a switch and a restore", [](CRig& r) {
             r.Switch();
             WriteBytes(r.Installed(0, "02006.bmp"), "");
             WriteBytes(r.Installed(1, "90001.bmp"), "");
             r.Switch();
             EXPECT_EQ(ReadBytes(r.Backup(1, "90001.bmp")), r.setup.m_originals[1]["90001.bmp"]) << "not taken in";
             EXPECT_NE(r.Log().find("0バイトか壊れたビットマップのため、バックアップに取り込みませんでした"),
                       std::string::npos)
                 << r.Log();
             r.Restore();
             EXPECT_NE(r.Log().find("バックアップの元のアイコンで置き換えました"), std::string::npos) << r.Log();
         }});
    cases.push_back(
        {"a restore whose writes a cut undid: the originals' sizes and times over the old looks' bytes", [](CRig& r) {
             r.Switch();
             r.Restore();
             for (int s = 0; s < 2; ++s) {
                 for (const auto& [name, bytes] : r.setup.m_oldLook[s]) {
                     const FILETIME time = LastWrite(r.Installed(s, name));
                     ASSERT_EQ(bytes.size(), r.setup.m_originals[s][name].size());
                     WriteBytes(r.Installed(s, name), bytes);
                     SetLastWrite(r.Installed(s, name), time);
                 }
             }
             r.Restore();
         }});
    return cases;
}

TEST(OverwriteRule, NoOriginalNorUpdateIsLostAndNoBrokenBitmapStays) {
    for (const CCase& c : Cases()) {
        if (!CaseChosen("TESSIVAL_OVERWRITE_CASE", c.name)) continue;
        SCOPED_TRACE(c.name);
        const double started = NowMs();
        const int failures = FailuresSoFar();
        CSetupOptions options;
        options.rows = kRows;
        CToolSetup setup(options);
        CRig rig{setup, {setup.m_originals[0], setup.m_originals[1]}, setup.m_strExe, {}};
        c.steps(rig);
        EXPECT_EQ(rig.NotAsExpected(), std::vector<std::string>{}) << "installed at the end";
        EXPECT_EQ(rig.OriginalsNotKept(), rig.lostByCase) << "the first backup's originals, whole below KELO2";
        if (rig.lostByCase.empty()) {
            EXPECT_EQ(rig.BrokenInstalled(), std::vector<std::string>{}) << "after the restore";
        }
        CInstallRegistry::ClearRecord();
        std::printf("[overwrite] %-100s %s (%.1f s)\n", c.name, FailuresSoFar() != failures ? "FAILED" : "ok",
                    (NowMs() - started) / 1000);
    }
}

// A program that rewrites installed bitmaps, one write a file, while a switch runs; a file the
// switch holds is tried again until the update gets through.
class CUpdater {
public:
    // delayMs: how long after the start the first write comes; the writes follow gapMs apart.
    CUpdater(std::vector<std::pair<std::string, std::string>> files, DWORD delayMs, DWORD gapMs)
        : m_files(std::move(files)), m_nDelayMs(delayMs), m_nGapMs(gapMs) {
        m_thread = std::thread([this] { Run(); });
    }
    ~CUpdater() { m_thread.join(); }
    // Whether every file got its update in time.
    bool Done() const { return m_bDone; }

private:
    void Run() {
        Sleep(m_nDelayMs);
        const double until = NowMs() + 60000;
        for (const auto& [path, bytes] : m_files) {
            for (;;) {
                if (NowMs() > until) return;
                const CUniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr));
                DWORD written = 0;
                if (file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
                    break;
                Sleep(1);
            }
            Sleep(m_nGapMs);
        }
        m_bDone = true;
    }
    std::vector<std::pair<std::string, std::string>> m_files;
    DWORD m_nDelayMs;
    DWORD m_nGapMs;
    std::atomic<bool> m_bDone{false};
    std::thread m_thread;
};

TEST(OverwriteRule, AnUpdateDuringASwitchIsNeverLost) {
    const char* trials = std::getenv("TESSIVAL_RACE_TRIALS");
    const int count = trials ? std::atoi(trials) : 20;
    CSetupOptions options;
    options.rows = 60;
    CToolSetup setup(options);
    CRig rig{setup, {setup.m_originals[0], setup.m_originals[1]}, setup.m_strExe, {}};
    // The log's line of a bitmap taken in.
    const std::string kTakenIn = "新しくなっていたため、バックアップに取り込みました";
    const auto Count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    int bySwitch = 0, byRestore = 0;
    // The first backup holds the originals the end checks look for.
    rig.Switch();
    rig.Restore();
    const double started = NowMs();
    for (int trial = 0; trial < count; ++trial) {
        SCOPED_TRACE(std::string("trial ").append(std::to_string(trial)));
        // Odd trials race a second switch, even ones a first switch after a restore.
        if (trial % 2) rig.Switch();
        std::vector<std::pair<std::string, std::string>> files;
        for (int i = 0; i < 13; ++i) {
            const int s = i % 2;
            const std::string name =
                std::string("0").append(std::to_string(2000 + (trial * 7 + i * 4) % 60)).append(".bmp");
            const std::string bytes = MakeBmp(8300000u + 100u * trial + i, s == 0 ? 16 : 24);
            files.emplace_back(rig.Installed(s, name), bytes);
            rig.expected[s][name] = bytes;
        }
        {
            // The updates start at instants spread over the switch's start, walk and copies.
            CUpdater updater(files, static_cast<DWORD>(trial * 53 % 600), 8);
            rig.Switch();
            bySwitch += Count(rig.Log(), kTakenIn);
            // The update may end after the switch: the restore then finds it as a newer original.
            EXPECT_TRUE(WaitUntil([&] { return updater.Done(); }, 60000, 5))
                << "waited 60 s for the updater to write its 13 bitmaps";
        }
        rig.Restore();
        byRestore += Count(rig.Log(), kTakenIn);
        EXPECT_EQ(rig.NotAsExpected(), std::vector<std::string>{}) << "every update installed after the restore";
        EXPECT_EQ(rig.OriginalsNotKept(), std::vector<std::string>{});
    }
    std::printf("[overwrite] %d races in %.1f s: the switches took in %d updated bitmaps, the restores %d\n", count,
                (NowMs() - started) / 1000, bySwitch, byRestore);
}

} // namespace
} // namespace tessival::test
