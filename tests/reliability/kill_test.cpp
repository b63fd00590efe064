// The real program killed with TerminateProcess at random moments of a backup, a switch and a
// restore, as a crash or a power cut would end it. After every kill no original installed bitmap
// may be lost: each is still installed or in a backup that counts. The program is then started
// again and must complete a switch and a restore that gives back every original.
//
// The moment is drawn from the phase's progress: a random number of copies, 0 to all of them, then
// a random fraction of a copy more, so kills fall before the first copy, between and inside copies,
// and after the last (while the backup folders are renamed into place).
// A switch started from the command line has no bar: its kill moment is counted in the installed
// bitmaps that already show the old look, in the order the switch writes them.
// TESSIVAL_KILL_TRIALS sets the trials per phase (1 by default, for CI; the documented long command
// runs 30 or more); TESSIVAL_KILL_SEED repeats a run. The seed is printed either way.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <optional>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "reliability/reliability_support.h"
#include "resource.h"

namespace tessival::test {
namespace {

enum class Phase { Backup, Switch, Restore, CommandLineSwitch };

const char* PhaseName(Phase p) {
    switch (p) {
    case Phase::Backup:
        return "backup";
    case Phase::Switch:
        return "switch";
    case Phase::Restore:
        return "restore";
    case Phase::CommandLineSwitch:
        return "cmdline_switch";
    }
    return "";
}

bool IsSwitch(Phase p) {
    return p == Phase::Switch || p == Phase::CommandLineSwitch;
}

int TrialsPerPhase() {
    const char* value = std::getenv("TESSIVAL_KILL_TRIALS");
    const int n = value ? std::atoi(value) : 0;
    return n > 0 ? n : 1;
}

unsigned Seed() {
    if (const char* value = std::getenv("TESSIVAL_KILL_SEED"))
        return static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    return std::random_device{}();
}

class KillTest : public ::testing::TestWithParam<Phase> {
protected:
    static CSetupOptions Options() {
        CSetupOptions o;
        // A few hundred bitmaps per size: 290 named by the map (every 29th without an old look),
        // 10 that only a backup and a restore touch.
        o.rows = 290;
        o.extraInstalled = 10;
        o.missingEvery = 29;
        o.programFolderName = "ツール表示";
        return o;
    }

    // Copies the phase makes, one progress tick each: a restore after a switch writes back what
    // the switch wrote.
    int Ticks(Phase phase) const {
        if (IsSwitch(phase) || phase == Phase::Restore) return m_setup.SwitchedCount().second;
        return static_cast<int>(m_setup.m_originals[0].size() + m_setup.m_originals[1].size());
    }

    // The phase is over once the status line has moved on from it.
    static bool PhaseEnded(Phase phase, const CProgramRun& run) {
        const std::string status = run.StatusText();
        if (phase == Phase::Backup) return status == kText111 || status == kText109;
        return status == (phase == Phase::Switch ? kText109 : kText114);
    }

    static int ProgressPos(const CProgramRun& run) {
        DWORD_PTR pos = 0;
        SendMessageTimeoutA(run.Control(IDC_PROGRESS), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &pos);
        return static_cast<int>(pos);
    }

    // How far the phase had got, from the files the kill left: 0 nothing done, 1 all done.
    double Progress(Phase phase) const {
        const auto [switched, total] = m_setup.SwitchedCount();
        if (IsSwitch(phase)) return static_cast<double>(switched) / total;
        if (phase == Phase::Restore) return 1.0 - static_cast<double>(switched) / total;
        if (m_setup.BackupExists()) return 1.0;
        std::size_t copied = 0;
        for (int size : {16, 24})
            copied += ListFiles(m_setup.BackupFolder(size)).size() +
                      ListFiles(m_setup.BackupFolder(size) + ".partial").size();
        return static_cast<double>(copied) / Ticks(Phase::Backup);
    }

    // Runs the phase from a fresh start of the program and kills it once the progress bar has
    // reached tick (or the phase has ended), then extraMs later. Returns the tick it was killed at.
    int KillDuring(Phase phase, int tick, double extraMs) {
        if (phase == Phase::CommandLineSwitch) return KillCommandLineSwitch(tick, extraMs);
        CTool tool(m_setup);
        EXPECT_TRUE(tool.Started());
        if (!tool.Started()) return -1;
        CProgramRun& run = tool.Run();
        run.Click(phase == Phase::Restore ? IDC_RESTORE_BUTTON : IDC_SWITCH_BUTTON);
        int pos = 0;
        const double giveUp = NowMs() + 120000;
        for (int poll = 0;; ++poll) {
            pos = ProgressPos(run);
            if (pos >= tick) break;
            if (poll % 8 == 7 && PhaseEnded(phase, run)) break;
            if (NowMs() > giveUp || !run.IsRunning()) {
                ADD_FAILURE() << "the phase neither reached tick " << tick << " nor ended";
                break;
            }
            Sleep(0);
        }
        SleepUntilMs(NowMs() + extraMs);
        tool.Kill();
        return pos;
    }

    // Starts "/switch" and kills it once tick bitmaps show the old look (or it has ended), then
    // extraMs later.
    int KillCommandLineSwitch(int tick, double extraMs) {
        std::vector<std::pair<std::string, const std::string*>> order; // in the order they are written
        for (int s = 0; s < 2; ++s)
            for (const auto& [name, bytes] : m_setup.m_oldLook[s])
                order.emplace_back(m_setup.InstalledFolder(s == 0 ? 16 : 24) + "\\" + name, &bytes);
        CCommandLineRun run(m_setup.m_strExe, "/switch");
        int done = 0;
        const double giveUp = NowMs() + 120000;
        while (done < tick && run.IsRunning()) {
            if (ReadBytes(order[done].first) == *order[done].second) {
                ++done;
                continue;
            }
            if (NowMs() > giveUp) {
                ADD_FAILURE() << "the switch neither reached copy " << tick << " nor ended";
                break;
            }
            Sleep(0);
        }
        SleepUntilMs(NowMs() + extraMs);
        run.Kill();
        return done;
    }

    // The restart after a kill: a complete switch and then a restore, on the road the kill came by.
    void SwitchAndRestore(Phase phase) {
        if (phase == Phase::CommandLineSwitch) {
            EXPECT_EQ(CCommandLineRun(m_setup.m_strExe, "/switch").WaitForExit(120000), std::optional<DWORD>(0x01))
                << "switched, with the rows that have no old look missing";
            EXPECT_EQ(m_setup.LostOriginals(), std::vector<std::string>{}) << "after the switch";
            const auto [switched, total] = m_setup.SwitchedCount();
            EXPECT_EQ(switched, total);
            EXPECT_EQ(CCommandLineRun(m_setup.m_strExe, "/restore").WaitForExit(120000), std::optional<DWORD>(0));
            return;
        }
        CTool tool(m_setup);
        ASSERT_TRUE(tool.Started());
        EXPECT_EQ(WithoutMissingLine(tool.RunToEnd(IDC_SWITCH_BUTTON)), kText119);
        EXPECT_EQ(m_setup.LostOriginals(), std::vector<std::string>{}) << "after the switch";
        const auto [switched, total] = m_setup.SwitchedCount();
        EXPECT_EQ(switched, total);
        EXPECT_EQ(tool.RunToEnd(IDC_RESTORE_BUTTON), kText114);
        EXPECT_TRUE(tool.Close());
    }

    CToolSetup m_setup{Options()};
};

TEST_P(KillTest, NoOriginalIsLostAndTheNextSwitchAndRestoreComplete) {
    const Phase phase = GetParam();
    const unsigned seed = Seed();
    const int trials = TrialsPerPhase();
    const int ticks = Ticks(phase);
    std::printf("[kill] %s: seed %u (TESSIVAL_KILL_SEED), %d trials (TESSIVAL_KILL_TRIALS), %d copies in the phase\n",
                PhaseName(phase), seed, trials, ticks);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> tickOf(0, ticks);
    std::uniform_real_distribution<double> extraOf(0.0, 4.0);

    // The state the first trial starts from: a complete backup and the originals installed.
    if (phase != Phase::Backup) {
        CTool tool(m_setup);
        ASSERT_TRUE(tool.Started());
        ASSERT_EQ(WithoutMissingLine(tool.RunToEnd(IDC_SWITCH_BUTTON)), kText119);
        ASSERT_EQ(tool.RunToEnd(IDC_RESTORE_BUTTON), kText114);
        ASSERT_TRUE(tool.Close());
    }

    int partDone = 0;
    for (int trial = 1; trial <= trials; ++trial) {
        SCOPED_TRACE(std::string(PhaseName(phase)) + " trial " + std::to_string(trial));
        // Each phase starts from its own state: no backup yet for the backup, the originals
        // installed for the switch, the old look installed for the restore.
        if (phase == Phase::Backup) m_setup.RemoveBackup();
        if (phase == Phase::Restore) {
            CTool tool(m_setup);
            ASSERT_TRUE(tool.Started());
            ASSERT_EQ(WithoutMissingLine(tool.RunToEnd(IDC_SWITCH_BUTTON)), kText119);
            ASSERT_TRUE(tool.Close());
        }

        const int tick = tickOf(random);
        const double extra = extraOf(random);
        const int at = KillDuring(phase, tick, extra);
        const double progress = Progress(phase);
        if (progress > 0 && progress < 1) ++partDone;
        std::printf("[kill] %s trial %d: drawn tick %d of %d + %.1f ms, killed at tick %d, %.0f%% of its files done\n",
                    PhaseName(phase), trial, tick, ticks, extra, at, 100 * progress);
        EXPECT_EQ(m_setup.LostOriginals(), std::vector<std::string>{}) << "after the kill";

        // Started again, the program completes a switch and then a restore.
        SwitchAndRestore(phase);
        EXPECT_EQ(m_setup.NotRestored(), std::vector<std::string>{}) << "after the restore";
        EXPECT_TRUE(m_setup.BackupExists());
        // What an interrupted backup left beside the backup never outlives a complete one.
        for (int size : {16, 24})
            EXPECT_EQ(GetFileAttributesA((m_setup.BackupFolder(size) + ".partial").c_str()), INVALID_FILE_ATTRIBUTES);
        if (HasFailure()) break;
    }
    std::printf("[kill] %s: %d trials, %d with the phase's files part done, seed %u, every original recovered: %s\n",
                PhaseName(phase), trials, partDone, seed, HasFailure() ? "NO" : "yes");
}

INSTANTIATE_TEST_SUITE_P(Phases, KillTest,
                         ::testing::Values(Phase::Backup, Phase::Switch, Phase::Restore, Phase::CommandLineSwitch),
                         [](const ::testing::TestParamInfo<Phase>& info) {
                             return std::string(PhaseName(info.param));
                         });

} // namespace
} // namespace tessival::test
