// A moment's hold does not stop a run: a holder thread holds random installed bitmaps, backup
// files, staged files, the log and the table with no sharing, for 50 to 500 ms each, through a
// first switch, a second switch and a restore. Every run completes with every row switched or
// restored and only its normal box; the first switch surely meets holds and waits them out. The holds follow
// a seed, printed, that TESSIVAL_HOLD_SEED sets to replay a run. Files held for good still fail
// their run within the bounds: 2.2 s for a file, 20 s for a whole run.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "resource.h"
#include "run_fixture.h"
#include "run_session.h"
#include "support/clock.h"
#include "support/hold_open.h"
#include "win/handles.h"
#include "win/hold_waits.h"

namespace tessival {
namespace {

using test::CRunFixture;
using test::CSession;

constexpr int kRows = 300;
constexpr int kHolders = 3;

std::string NewId(int i) {
    return std::to_string(20000 + i);
}

// Holds files of the list, one at a time, each for 50 to 500 ms, until stopped; counts the holds.
class CHolder {
public:
    explicit CHolder(std::vector<std::string> paths, unsigned seed)
        : m_paths(std::move(paths)), m_random(seed), m_thread([this] { Run(); }) {}
    ~CHolder() {
        m_bStop = true;
        m_thread.join();
    }
    int Holds() const { return m_nHolds; }

private:
    void Run() {
        std::uniform_int_distribution<std::size_t> pick(0, m_paths.size() - 1);
        std::uniform_int_distribution<int> ms(50, 500);
        while (!m_bStop) {
            // Whatever is there of it now: a file the run has not made yet is not held.
            const CUniqueFile held(CreateFileA(m_paths[pick(m_random)].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!held) continue;
            ++m_nHolds;
            for (int wait = ms(m_random); wait > 0 && !m_bStop; wait -= 10) Sleep(10);
        }
    }

    std::vector<std::string> m_paths;
    std::mt19937 m_random;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nHolds{0};
    std::thread m_thread;
};

TEST(Holds, AMomentsHoldDoesNotStopARun) {
    CRunFixture fx;
    for (int i = 0; i < kRows; ++i) fx.AddRow(std::to_string(100 + i), "円", NewId(i), "円弧");
    fx.WriteMap();
    std::vector<std::string> paths = {fx.ProgramDir() + "Tessival.log", fx.ProgramDir() + "IconTable.html"};
    for (int size : {16, 24})
        for (int i = 0; i < kRows; ++i)
            for (const std::string& folder : {fx.Installed(size), fx.Backup(size), fx.Backup(size) + ".partial"})
                paths.push_back(folder + "\\" + NewId(i) + ".bmp");
    const char* given = std::getenv("TESSIVAL_HOLD_SEED");
    const unsigned seed =
        given && *given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("holds: seed %u (TESSIVAL_HOLD_SEED=%u replays it)\n", seed, seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    CSession s(fx);
    const struct {
        const char* name;
        bool restore;
        const char* box;
    } runs[] = {{"first switch", false, "box 119 36 buttons 00"},
                {"second switch", false, "box 119 36 buttons 00"},
                {"restore", true, "box 114 64 buttons 00"}};
    int holds = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const bool first = &run == &runs[0];
        DWORD code = 0;
        {
            // The first switch's backup reads every installed bitmap: all are held from the click
            // until a second after its status line says the backup runs, so it surely meets holds
            // (each waited out within 1.4 s, well inside the 2.2 s a file may wait).
            std::vector<CUniqueFile> heldAtStart;
            if (first)
                for (int size : {16, 24})
                    for (int i = 0; i < kRows; ++i)
                        heldAtStart.push_back(test::HoldOpen(fx.Installed(size) + "\\" + NewId(i) + ".bmp"));
            std::thread releaser([&] {
                if (heldAtStart.empty()) return;
                const bool backupRuns = test::WaitUntil(
                    [&] {
                        const std::vector<std::string> events = s.view.Events();
                        return std::find(events.begin(), events.end(), "status 110") != events.end();
                    },
                    30000);
                EXPECT_TRUE(backupRuns) << "waited 30 s for the backup's status line";
                Sleep(1000);
                heldAtStart.clear();
            });
            std::vector<std::unique_ptr<CHolder>> holders;
            for (int k = 0; k < kHolders; ++k)
                holders.push_back(std::make_unique<CHolder>(paths, seed + 7 * k + static_cast<unsigned>(holds)));
            code = run.restore ? s.Restore() : s.Switch();
            releaser.join();
            for (const auto& holder : holders) holds += holder->Holds();
        }
        // What is left of the run's budget for waits tells how long it waited for holds it met.
        const DWORD waited = kRunHoldBudgetMs - s.work.m_holds.Take(kRunHoldBudgetMs);
        std::printf("holds: %s waited %lu ms for holds\n", run.name, static_cast<unsigned long>(waited));
        if (first) EXPECT_GT(waited, 0u) << "the run met no hold: nothing was shown";
        EXPECT_EQ(code, 0u) << s.Log();
        EXPECT_EQ(s.view.Story().back(), run.box);
        for (int size : {16, 24})
            for (int i = 0; i < kRows; ++i) {
                const std::string id = NewId(i);
                const std::string want = run.restore ? CRunFixture::NewLookBmp(id, size)
                                                     : CRunFixture::OldLookBmp(std::to_string(100 + i), size);
                EXPECT_EQ(test::ReadBytes(fx.Installed(size) + "\\" + id + ".bmp"), want) << size << " " << id;
            }
    }
    EXPECT_GT(holds, 3) << "the holder held too few files to show anything";
}

// Held for good: the run fails as before (box 112, a held file named), within the bound of
// waiting and a little more for the run itself: 2.2 s for one file, and 20 s for the whole run,
// however many files are held (80 held files would wait 88 s on the two copy threads without it).
TEST(Holds, FilesHeldForGoodStillFailTheirRunQuickly) {
    const struct {
        const char* name;
        int rows;
        bool holdAll; // every installed bitmap, else the 24-pixel one of the first row
        double minMs, maxMs;
        const char* box; // how the run's last box begins: the held file it names
    } cases[] = {
        {"one file held", 1, false, 2200 * 0.9, 2200 + 3000, "box 112 16 buttons 00 + ICON24\\20000.bmp"},
        {"every file held", 40, true, 2200 * 0.9, 20000 + 3000, "box 112 16 buttons 00 + ICON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRunFixture fx;
        for (int i = 0; i < c.rows; ++i) fx.AddRow(std::to_string(100 + i), "円", NewId(i), "円弧");
        fx.WriteMap();
        CSession s(fx);
        ASSERT_EQ(s.Switch(), 0u);
        std::vector<std::unique_ptr<test::CHeldFile>> held;
        for (int size : {16, 24})
            for (int i = 0; i < c.rows; ++i)
                if (c.holdAll || (size == 24 && i == 0))
                    held.push_back(std::make_unique<test::CHeldFile>(fx.Installed(size) + "\\" + NewId(i) + ".bmp"));
        const double start = test::NowMs();
        EXPECT_EQ(s.Restore(), 1u);
        const double ms = test::NowMs() - start;
        std::printf("holds: %s: the restore failed after %.0f ms\n", c.name, ms);
        EXPECT_EQ(s.view.Story().back().rfind(c.box, 0), 0u) << s.view.Story().back();
        EXPECT_GE(ms, c.minMs) << "the hold was not waited for";
        EXPECT_LT(ms, c.maxMs) << "the run waited past its bound";
    }
}

} // namespace
} // namespace tessival
