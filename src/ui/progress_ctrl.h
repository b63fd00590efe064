// The dialog's progress bar as the file work's progress indicator.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "files/progress.h"

namespace tessival {

// A tick is counted on the thread that makes it, and the bar shows the count by itself: a timer
// on the bar's own thread brings it up to date every 30 ms, whenever the count fills more of the
// bar than is drawn. A tick sent across to the window's thread cost about half a file copy under
// Wine. The range and the position still go as one synchronous message each, so they keep their
// order with the status texts, and a new position first shows the count the ticks reached; asked
// for its position, the bar gives the count too.
// How ticks reach the bar is decided here alone, so the copy code never changes when that does.
class CProgressCtrl final : public IProgressIndicator {
public:
    CProgressCtrl() = default;
    ~CProgressCtrl() override;
    CProgressCtrl(const CProgressCtrl&) = delete;
    CProgressCtrl& operator=(const CProgressCtrl&) = delete;

    // Binds the control, on the window's thread; calls before that go nowhere.
    void Attach(HWND hWnd);

    void SetRange(std::uint32_t upper) override;
    void SetPos(std::uint32_t pos) override;
    void Tick() override;

private:
    static LRESULT CALLBACK BarProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);
    // On the window's thread: puts the count on the bar if it moved, or, unless exact, only if
    // it fills more or less of the bar than what the bar shows; true when it did.
    bool ShowCount(bool exact);
    bool FillsTheSame(std::uint32_t a, std::uint32_t b) const;
    void Detach();

    HWND m_hWnd = nullptr;
    // Written by the ticking thread, and by the window's thread only while that one waits for a
    // new position to be set.
    std::atomic<std::uint32_t> m_nCount{0};
    std::uint32_t m_nShown = 0; // what the bar was last given; the window's thread alone
    bool m_bShowing = false;    // the window's thread is putting the count on the bar
};

} // namespace tessival
