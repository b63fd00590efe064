// The progress bar as a worker drives it: ticks cost the worker nothing and reach the bar by
// themselves, and a new position comes only after the bar has shown the count.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "support/clock.h"
#include "ui/progress_ctrl.h"

namespace tessival::test {
namespace {

// Every position the control itself is given, with its time. Installed below the indicator's own
// subclass, so it sees what reaches the control, not what the worker asked for.
struct CBarLog {
    std::vector<std::pair<double, WPARAM>> positions;

    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
        if (message == PBM_SETPOS) reinterpret_cast<CBarLog*>(self)->positions.emplace_back(NowMs(), wParam);
        return DefSubclassProc(hWnd, message, wParam, lParam);
    }
};

class ProgressCtrlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
    }

    void SetUp() override {
        m_hBar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_POPUP, 0, 0, 200, 20, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(m_hBar, nullptr);
        SetWindowSubclass(m_hBar, &CBarLog::Proc, 1, reinterpret_cast<DWORD_PTR>(&m_log));
        m_progress.Attach(m_hBar);
    }

    void TearDown() override {
        if (m_hBar) DestroyWindow(m_hBar);
    }

    // Runs work on another thread, as the runs' worker, while this thread, the bar's, handles
    // its messages.
    void FromWorker(const std::function<void()>& work) {
        std::atomic<bool> done{false};
        const DWORD barThread = GetCurrentThreadId();
        std::thread worker([&] {
            work();
            done = true;
            PostThreadMessageA(barThread, WM_NULL, 0, 0);
        });
        MSG msg;
        while (!done && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        worker.join();
    }

    LRESULT BarPos() const { return SendMessageA(m_hBar, PBM_GETPOS, 0, 0); }

    HWND m_hBar = nullptr;
    CBarLog m_log;
    CProgressCtrl m_progress;
};

TEST_F(ProgressCtrlTest, TicksReachTheBarByThemselvesWithin50Ms) {
    // Fewer ticks than the bar's 198 pixels, so every tick fills more of it and is drawn.
    constexpr int kTicks = 150;
    std::vector<double> tickTimes;
    FromWorker([&] {
        m_progress.SetRange(kTicks);
        m_progress.SetPos(0);
        for (int i = 0; i < kTicks; ++i) {
            m_progress.Tick();
            tickTimes.push_back(NowMs());
            Sleep(2);
        }
        // Nothing but the bar's own timer moves it now.
        Sleep(150);
    });

    ASSERT_FALSE(m_log.positions.empty());
    EXPECT_EQ(m_log.positions.back().second, static_cast<WPARAM>(kTicks)) << "the bar shows the whole count";
    double worstLag = 0;
    for (int k = 1; k <= kTicks; ++k) {
        const auto shown = std::find_if(m_log.positions.begin(), m_log.positions.end(),
                                        [&](const auto& p) { return p.second >= static_cast<WPARAM>(k); });
        ASSERT_NE(shown, m_log.positions.end()) << "tick " << k << " never reached the bar";
        worstLag = std::max(worstLag, shown->first - tickTimes[k - 1]);
    }
    EXPECT_LE(worstLag, 50.0) << "ms by which the bar trailed the count";
    EXPECT_GT(m_log.positions.size(), 3u) << "the bar moved while the ticks went on, not only at the end";
}

TEST_F(ProgressCtrlTest, TheTimerMovesTheBarOnlyWhenItsFillWidens) {
    // 200 pixels less the frame: 198 filled at the end, 100 counts a pixel.
    constexpr int kRange = 198 * 100;
    double beforeFirstPixel = 0, afterFirstPixel = 0;
    LRESULT asked = 0;
    FromWorker([&] {
        m_progress.SetRange(kRange);
        m_progress.SetPos(0);
        for (int i = 0; i < 99; ++i) m_progress.Tick();
        Sleep(150);
        beforeFirstPixel = NowMs();
        m_progress.Tick();
        Sleep(150);
        afterFirstPixel = NowMs();
        for (int i = 0; i < 5; ++i) m_progress.Tick();
        asked = SendMessageA(m_hBar, PBM_GETPOS, 0, 0);
    });
    std::vector<std::pair<double, WPARAM>> early, late;
    for (const auto& p : m_log.positions) (p.first < beforeFirstPixel ? early : late).push_back(p);
    ASSERT_EQ(early.size(), 1u) << "99 counts fill no pixel: nothing to repaint";
    EXPECT_EQ(early[0].second, 0u);
    ASSERT_EQ(late.size(), 2u);
    EXPECT_EQ(late[0].second, 100u);
    EXPECT_LT(late[0].first, afterFirstPixel) << "the first pixel is drawn within the timer's period";
    EXPECT_EQ(late[1].second, 105u);
    EXPECT_EQ(asked, 105) << "asked for its position, the bar gives the exact count";
}

TEST_F(ProgressCtrlTest, APositionComesAfterTheCountAndInOrder) {
    LRESULT rangeSeen = 0, posAfterReset = -1;
    FromWorker([&] {
        m_progress.SetRange(80000);
        m_progress.SetPos(0);
        for (int i = 0; i < 7; ++i) m_progress.Tick();
        // At once, before any timer: the phase's end resets the bar.
        m_progress.SetPos(0);
        rangeSeen = SendMessageA(m_hBar, PBM_GETRANGE, FALSE, 0);
        posAfterReset = BarPos();
    });
    EXPECT_EQ(rangeSeen, 80000);
    EXPECT_EQ(posAfterReset, 0);
    // The count reaches the bar before the reset (a timer may have shown part of it on the way).
    ASSERT_GE(m_log.positions.size(), 3u);
    const std::size_t n = m_log.positions.size();
    EXPECT_EQ(m_log.positions[0].second, 0u);
    EXPECT_EQ(m_log.positions[n - 2].second, 7u);
    EXPECT_EQ(m_log.positions[n - 1].second, 0u);

    // Once the worker is done, the bar keeps the reset: no late tick count brings it back.
    FromWorker([] { Sleep(100); });
    EXPECT_EQ(BarPos(), 0);
}

TEST_F(ProgressCtrlTest, ATickCostsTheWorkerNoMessage) {
    constexpr int kTicks = 100000;
    double ms = 0;
    FromWorker([&] {
        m_progress.SetRange(kTicks);
        m_progress.SetPos(0);
        const double start = NowMs();
        for (int i = 0; i < kTicks; ++i) m_progress.Tick();
        ms = NowMs() - start;
        m_progress.SetPos(0);
    });
    // One cross-thread message per tick would take about 17 s here, one posted message 3 s.
    EXPECT_LT(ms, 500.0);
    EXPECT_EQ(m_log.positions.back().second, 0u);
    EXPECT_EQ(m_log.positions[m_log.positions.size() - 2].second, static_cast<WPARAM>(kTicks));
}

} // namespace
} // namespace tessival::test
