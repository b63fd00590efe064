// Power cuts against the real program. The program folder and the installation lie on drive P:,
// which is tests/support/powercut_fs: data written there lasts only once its file is fsynced
// (FlushFileBuffers under Wine); a cut drops the rest, leaving names and sizes, and the bytes a
// file held when last flushed where it still reaches that far, zeros where it grew since.
//
// Each cut: the program is killed at an instant of the phase (as kill_test.cpp kills it), the
// data not flushed is dropped, the program is started again and runs a switch and a restore to
// the end, and every installed bitmap is compared with its original byte for byte. Phases:
// - first switch: no backup yet; the backup is taken, renamed into place, the bitmaps switched;
// - restore: after a complete switch whose files all reached the disk;
// - adoption: a copy of the tool in a new folder (no KELO2) restores, taking the backup the record
//   names in the first folder as its own first;
// - second switch: after a complete switch, KELOⅡ's update has written a new bitmap over every
//   installed one; the switch takes them into the backup (the backup files they replace renamed
//   aside), then switches. After it, the update's bitmaps are the ones a restore must give back;
// - mend: after a switch and a restore, the ICON16 backup copies of every mapped bitmap zeroed at
//   their size; the switch mends each from its installed original (staged, flushed, renamed, the
//   damaged copy set aside) before it overwrites that original.
// The instants are spread evenly over each phase's copies (one at a random point of each equal
// share), plus up to 4 ms, so cuts fall in every stage, at the renames between them too.
// The registry is not cut: the record stays as the program wrote it.
// TESSIVAL_POWERCUT_CUTS sets the cuts per phase (2 by default, for the suite: one in each half of
// the phase, so a first switch is always cut once after its backup is renamed into place;
// scripts/powercut-test.sh runs 10); TESSIVAL_POWERCUT_SEED repeats a run;
// TESSIVAL_POWERCUT_PHASE narrows it to phases whose name contains the value.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"
#include "resource.h"

namespace tessival::test {
namespace {

constexpr char kLetter = 'p';
const std::string kDrive = "P:";

// The power-cut file system mounted on a fresh backing folder of the build tree, shown as P:.
class CPowerCutDrive {
public:
    CPowerCutDrive() {
        const std::string base = UnixPathOf("C:\\") + "/../../powercut." + std::to_string(GetCurrentProcessId());
        m_strBase = base;
        m_strMount = base + "/mnt";
        const std::string backing = base + "/backing";
        m_bMounted = RunUnixShell("mkdir -p " + ShellQuote(backing) + " " + ShellQuote(m_strMount) + " && " +
                                      ShellQuote(TESSIVAL_POWERCUT_FS) + " " + ShellQuote(backing) + " " +
                                      ShellQuote(m_strMount) + " 2>" + ShellQuote(base + "/mount.log"),
                                  30000);
        m_bMapped = m_bMounted && MapDrive(kLetter, m_strMount);
    }
    ~CPowerCutDrive() {
        UnmapDrive(kLetter);
        if (m_bMounted) RunUnixShell("fusermount3 -u " + ShellQuote(m_strMount), 30000);
        RunUnixShell("rm -rf " + ShellQuote(m_strBase), 60000);
    }
    CPowerCutDrive(const CPowerCutDrive&) = delete;
    CPowerCutDrive& operator=(const CPowerCutDrive&) = delete;

    bool Ready() const { return m_bMapped; }
    std::string Why() const {
        return m_bMounted
                   ? "the mount is not drive P:"
                   : "cannot mount the power-cut file system (is /dev/fuse usable? see " + m_strBase + "/mount.log)";
    }
    // Drops every byte not flushed, as a power cut does.
    void Cut() const { Command("cut"); }
    // Everything written so far reaches the disk, as after a clean shutdown.
    void Sync() const { Command("sync"); }
    // The file system's counters: pending_files, pending_bytes, flushed_fsyncs, all_fsyncs, cuts, syncs.
    std::map<std::string, long long> Counters() const {
        std::map<std::string, long long> counters;
        std::istringstream text(ReadBytes(Control()).value_or(""));
        std::string name;
        long long value = 0;
        while (text >> name >> value) counters[name] = value;
        return counters;
    }

private:
    static std::string Control() { return kDrive + "\\.powercut"; }
    static void Command(const std::string& word) { WriteBytes(Control(), word + "\n"); }

    std::string m_strBase, m_strMount;
    bool m_bMounted = false, m_bMapped = false;
};

enum class Phase { FirstSwitch, Restore, Adoption, SecondSwitch, Mend };

const char* PhaseName(Phase p) {
    switch (p) {
    case Phase::FirstSwitch:
        return "first_switch";
    case Phase::Restore:
        return "restore";
    case Phase::Adoption:
        return "adoption";
    case Phase::SecondSwitch:
        return "second_switch";
    case Phase::Mend:
        return "mend";
    }
    return "";
}

int CutsPerPhase() {
    const char* value = std::getenv("TESSIVAL_POWERCUT_CUTS");
    const int n = value ? std::atoi(value) : 0;
    return n > 0 ? n : 2;
}

unsigned Seed() {
    if (const char* value = std::getenv("TESSIVAL_POWERCUT_SEED"))
        return static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    return std::random_device{}();
}

// A stage of a run, as its status line and progress bar show it.
struct CStage {
    const char* name;
    const char* status; // the status line while it runs
    int ticks;          // the progress bar's range
};

// An instant: a stage and a tick of its bar, and some milliseconds more.
struct CInstant {
    std::size_t stage;
    int tick;
    double extraMs;
};

int ProgressPos(const CProgramRun& run) {
    DWORD_PTR pos = 0;
    SendMessageTimeoutA(run.Control(IDC_PROGRESS), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &pos);
    return static_cast<int>(pos);
}

class PowerCutTest : public ::testing::TestWithParam<Phase> {
protected:
    static CSetupOptions Options() {
        CSetupOptions o;
        // 100 rows per size (every 25th without an old look) and 5 bitmaps no row names.
        o.rows = 100;
        o.extraInstalled = 5;
        o.missingEvery = 25;
        o.programFolderPath = kDrive + "\\ツール表示";
        o.drawingFolderPath = kDrive + "\\Morvane\\Drawing";
        return o;
    }

    std::string MovedFolder() const { return kDrive + "\\新しいツール"; }

    int Originals() const { return static_cast<int>(m_setup->m_originals[0].size() + m_setup->m_originals[1].size()); }

    std::vector<CStage> Stages(Phase phase) const {
        const int switchTicks = 2 * Options().rows;
        switch (phase) {
        case Phase::FirstSwitch:
            return {{"backup", kText110, Originals()}, {"switch", kText111, switchTicks}};
        case Phase::Restore:
            return {{"restore", kText113, Originals()}};
        case Phase::Adoption:
            return {{"adoption", kText110, Originals()}, {"restore", kText113, Originals()}};
        case Phase::SecondSwitch:
            return {{"take-in", kText110, Originals()}, {"switch", kText111, switchTicks}};
        case Phase::Mend:
            return {{"switch with its mends", kText111, switchTicks}};
        }
        return {};
    }

    // Trial i of n: a random point of the i-th of n equal shares of all the phase's ticks.
    static CInstant InstantOf(const std::vector<CStage>& stages, int i, int n, std::mt19937& random) {
        int total = 0;
        for (const CStage& s : stages) total += s.ticks + 1;
        const double u = (i + std::uniform_real_distribution<double>(0.0, 1.0)(random)) / n;
        int at = static_cast<int>(u * total);
        const double extra = std::uniform_real_distribution<double>(0.0, 4.0)(random);
        for (std::size_t s = 0; s < stages.size(); ++s) {
            if (at <= stages[s].ticks) return {s, at, extra};
            at -= stages[s].ticks + 1;
        }
        return {stages.size() - 1, stages.back().ticks, extra};
    }

    // The state a first switch starts from: the originals installed, no backup, no record, no log;
    // all of it on the disk.
    void ResetToOriginals() {
        for (const std::string& folder : {m_setup->m_strProgramFolder, MovedFolder()}) {
            RemoveTree(folder + "\\KELO2");
            DeleteFileA((folder + "\\Tessival.log").c_str());
            DeleteFileA((folder + "\\IconTable.html").c_str());
        }
        RemoveTree(MovedFolder());
        for (int s = 0; s < 2; ++s) {
            const std::string installed = m_setup->InstalledFolder(s == 0 ? 16 : 24);
            RemoveTree(installed);
            MakeDirs(installed);
            for (const auto& [name, bytes] : m_setup->m_originals[s]) WriteBytes(installed + "\\" + name, bytes);
        }
        CInstallRegistry::ClearRecord();
        m_drive->Sync();
    }

    // A complete switch in the first folder, every file of it on the disk, and for the adoption a
    // copy of the tool in a new folder (the program, the map, KELO\; no KELO2\).
    void Prepare(Phase phase) {
        ResetToOriginals();
        m_expected[0] = m_setup->m_originals[0];
        m_expected[1] = m_setup->m_originals[1];
        if (phase == Phase::FirstSwitch) return;
        {
            CTool tool(*m_setup);
            ASSERT_TRUE(tool.Started());
            ASSERT_EQ(WithoutMissingLine(tool.RunToEnd(IDC_SWITCH_BUTTON)), kText119);
            ASSERT_TRUE(tool.Close());
        }
        if (phase == Phase::SecondSwitch) {
            // KELOⅡ's update: every installed bitmap new, with a later date.
            unsigned seed = 8000000;
            for (int s = 0; s < 2; ++s) {
                for (auto& [name, bytes] : m_expected[s]) {
                    bytes = MakeBmp(seed++, s == 0 ? 16 : 24);
                    WriteLaterBytes(m_setup->InstalledFolder(s == 0 ? 16 : 24) + "\\" + name, bytes);
                }
            }
        }
        if (phase == Phase::Mend) {
            // Restored, the backup kept; then every ICON16 backup copy that a switch overwrites
            // the original of is zeroed after its headers, at its own size, as NTFS leaves a file
            // whose data a cut lost. The switch mends each from its installed original first.
            CTool tool(*m_setup);
            ASSERT_TRUE(tool.Started());
            ASSERT_EQ(tool.RunToEnd(IDC_RESTORE_BUTTON), kText114);
            ASSERT_TRUE(tool.Close());
            for (const auto& [name, oldLook] : m_setup->m_oldLook[0]) {
                std::string zeroed = m_setup->m_originals[0].at(name);
                ASSERT_GT(zeroed.size(), 54u);
                std::fill(zeroed.begin() + 54, zeroed.end(), '\0');
                WriteBytes(m_setup->BackupFolder(16) + "\\" + name, zeroed);
            }
        }
        if (phase == Phase::Adoption) {
            const std::string b = MovedFolder();
            MakeDirs(b);
            ASSERT_TRUE(CopyFileA(m_setup->m_strExe.c_str(), (b + "\\Tessival.exe").c_str(), FALSE));
            ASSERT_TRUE(CopyFileA(m_setup->Map().c_str(), (b + "\\IconIDMap.csv").c_str(), FALSE));
            for (int size : {16, 24}) {
                MakeDirs(OldLookFolder(b, size));
                for (const auto& [name, bytes] : ReadFolder(m_setup->OldLookFolder(size)))
                    WriteBytes(OldLookFolder(b, size) + "\\" + name, bytes);
            }
        }
        m_drive->Sync();
    }

    std::string ExeOf(Phase phase) const {
        return phase == Phase::Adoption ? MovedFolder() + "\\Tessival.exe" : m_setup->m_strExe;
    }

    // Starts the phase's run and kills the program at the instant; false when the run never got
    // there (the failure says what it waited for).
    void KillAt(Phase phase, const std::vector<CStage>& stages, const CInstant& at) {
        CTool tool(ExeOf(phase));
        ASSERT_TRUE(tool.Started()) << "no dialog";
        CProgramRun& run = tool.Run();
        ASSERT_TRUE(run.ClickAfterRun(IsSwitch(phase) ? IDC_SWITCH_BUTTON : IDC_RESTORE_BUTTON));
        const double giveUp = NowMs() + 120000;
        // The stage is reached once its status shows; a later stage's status, or the end, is past it.
        auto stageIndex = [&](const std::string& status) -> std::size_t {
            for (std::size_t s = 0; s < stages.size(); ++s)
                if (status == stages[s].status) return s;
            return status.empty() ? 0 : stages.size();
        };
        bool timedOut = false;
        for (int poll = 0;; ++poll) {
            const std::size_t now = stageIndex(run.StatusText());
            if (now > at.stage || !run.IsRunning()) break;
            if (now == at.stage && ProgressPos(run) >= at.tick) break;
            if (NowMs() > giveUp) {
                timedOut = true;
                break;
            }
            if (poll % 4 == 3) Sleep(0);
        }
        SleepUntilMs(NowMs() + at.extraMs);
        tool.Kill();
        EXPECT_FALSE(timedOut) << "waited 120 s for tick " << at.tick << " of the " << stages[at.stage].name;
    }

    // After the cut, started again: a switch and then a restore to the end. Their boxes, as
    // "switch: <box> / restore: <box>" with "119" and "114" for the usual ones.
    std::string SwitchAndRestore(Phase phase) {
        CTool tool(ExeOf(phase));
        if (!tool.Started()) return "no dialog after the cut";
        auto name = [](const std::string& box) {
            return box == kText119 ? std::string("119") : box == kText114 ? std::string("114") : "\"" + box + "\"";
        };
        const std::string switched = WithoutMissingLine(tool.RunToEnd(IDC_SWITCH_BUTTON, 300000));
        const std::string restored = tool.RunToEnd(IDC_RESTORE_BUTTON, 300000);
        tool.Close();
        return "switch " + name(switched) + ", restore " + name(restored);
    }

    void SetUp() override {
        m_drive = std::make_unique<CPowerCutDrive>();
        if (!m_drive->Ready()) return;
        m_setup = std::make_unique<CToolSetup>(Options());
        m_drive->Sync();
    }

    void TearDown() override {
        m_setup.reset();
        CInstallRegistry::ClearRecord();
        m_drive.reset();
    }

    static bool IsSwitch(Phase phase) {
        return phase == Phase::FirstSwitch || phase == Phase::SecondSwitch || phase == Phase::Mend;
    }

    // Installed bitmaps that differ from what the restore must give back, as "ICON16\name".
    std::vector<std::string> NotRestored() const {
        std::vector<std::string> differ;
        for (int s = 0; s < 2; ++s)
            for (const auto& [name, bytes] : m_expected[s])
                if (ReadBytes(m_setup->InstalledFolder(s == 0 ? 16 : 24) + "\\" + name) != bytes)
                    differ.push_back(SizeFolderName(s == 0 ? 16 : 24) + "\\" + name);
        return differ;
    }

    // Originals of the first backup in no folder of the version below KELO2 (the backup, or where
    // a take-in renamed them aside), under their own names.
    std::vector<std::string> FirstOriginalsNotKept() const {
        std::vector<std::string> lost;
        for (int s = 0; s < 2; ++s) {
            const std::string kelo2 = m_setup->m_strProgramFolder + "\\KELO2\\";
            std::vector<std::string> folders;
            WIN32_FIND_DATAA data;
            HANDLE find = FindFirstFileA(
                (kelo2 + "v" + m_setup->m_strVersion + "_" + SizeFolderName(s == 0 ? 16 : 24) + "*").c_str(), &data);
            for (bool more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileA(find, &data))
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(kelo2 + data.cFileName);
            if (find != INVALID_HANDLE_VALUE) FindClose(find);
            for (const auto& [name, bytes] : m_setup->m_originals[s]) {
                bool kept = false;
                for (const std::string& folder : folders) kept = kept || ReadBytes(folder + "\\" + name) == bytes;
                if (!kept) lost.push_back(SizeFolderName(s == 0 ? 16 : 24) + "\\" + name);
            }
        }
        return lost;
    }

    std::unique_ptr<CPowerCutDrive> m_drive;
    std::unique_ptr<CToolSetup> m_setup;
    CFolderBytes m_expected[2]; // what a restore must leave installed: the originals, or the update's
};

TEST_P(PowerCutTest, NoOriginalIsLostWhereverThePowerFails) {
    const Phase phase = GetParam();
    if (!CaseChosen("TESSIVAL_POWERCUT_PHASE", PhaseName(phase))) GTEST_SKIP() << "not chosen";
    ASSERT_TRUE(m_drive->Ready()) << m_drive->Why();
    const unsigned seed = Seed();
    const int cuts = CutsPerPhase();
    const std::vector<CStage> stages = Stages(phase);
    std::printf("[powercut] %s: seed %u (TESSIVAL_POWERCUT_SEED), %d cuts (TESSIVAL_POWERCUT_CUTS), %d originals\n",
                PhaseName(phase), seed, cuts, Originals());
    std::mt19937 random(seed);
    int cutsLosing = 0, lostTotal = 0;
    const double started = NowMs();
    for (int i = 0; i < cuts; ++i) {
        const CInstant at = InstantOf(stages, i, cuts, random);
        SCOPED_TRACE(std::string(PhaseName(phase)) + " cut " + std::to_string(i + 1) + " at tick " +
                     std::to_string(at.tick) + " of the " + stages[at.stage].name);
        Prepare(phase);
        if (HasFatalFailure()) return;
        const long long fsyncsBefore = m_drive->Counters()["flushed_fsyncs"];
        KillAt(phase, stages, at);
        auto counters = m_drive->Counters();
        m_drive->Cut();
        const std::string boxes = SwitchAndRestore(phase);
        const std::vector<std::string> lost = NotRestored();
        if (!lost.empty()) ++cutsLosing;
        // A moved tool's cut can leave the first folder's backup whole: said, but still a loss of
        // the installation and of the backup the tool now trusts.
        int keptInFirst = 0;
        for (const std::string& name : lost) {
            const int s = name.rfind("ICON16", 0) == 0 ? 0 : 1;
            const std::string file = name.substr(name.find('\\') + 1);
            if (ReadBytes(m_setup->BackupFolder(s == 0 ? 16 : 24) + "\\" + file) == m_setup->m_originals[s].at(file))
                ++keptInFirst;
        }
        lostTotal += static_cast<int>(lost.size());
        std::printf(
            "[powercut] %s cut %d: tick %d of %d of the %s + %.1f ms; %lld files unflushed at the cut, %lld "
            "flushed by the run; again: %s; originals lost %zu of %d%s\n",
            PhaseName(phase), i + 1, at.tick, stages[at.stage].ticks, stages[at.stage].name, at.extraMs,
            counters["pending_files"], counters["flushed_fsyncs"] - fsyncsBefore, boxes.c_str(), lost.size(),
            Originals(),
            phase == Phase::Adoption && !lost.empty()
                ? (" (" + std::to_string(keptInFirst) + " of them still whole in the first folder's backup)").c_str()
                : "");
        if (phase == Phase::SecondSwitch || phase == Phase::Mend) {
            EXPECT_EQ(FirstOriginalsNotKept(), std::vector<std::string>{})
                << "the originals that the update's bitmaps replaced in the backup, or that mended it";
        }
        EXPECT_TRUE(lost.empty()) << lost.size() << " installed bitmaps differ from their originals after the cut, a "
                                  << "switch and a restore, the first " << (lost.empty() ? "" : lost.front());
    }
    std::printf("[powercut] %s: %d cuts, %d of them lost originals (%d in all, of %d each time), seed %u, %.0f s: %s\n",
                PhaseName(phase), cuts, cutsLosing, lostTotal, Originals(), seed, (NowMs() - started) / 1000,
                cutsLosing ? "ORIGINALS LOST" : "every original back");
}

INSTANTIATE_TEST_SUITE_P(Phases, PowerCutTest,
                         ::testing::Values(Phase::FirstSwitch, Phase::Restore, Phase::Adoption, Phase::SecondSwitch,
                                           Phase::Mend),
                         [](const ::testing::TestParamInfo<Phase>& info) {
                             return std::string(PhaseName(info.param));
                         });

} // namespace
} // namespace tessival::test
