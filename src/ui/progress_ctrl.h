// The dialog's progress bar as the file work's progress indicator.
#pragma once

#include <windows.h>

#include <cstdint>

#include "files/progress.h"

namespace tessival {

// Every call is one SendMessage to the bar: from the worker the system delivers it to the
// window's thread and returns once the bar has taken it. How ticks reach the bar is decided here
// alone, so the copy code never changes when that does.
class CProgressCtrl final : public IProgressIndicator {
public:
    // Binds the control; calls before that go nowhere.
    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    void SetRange(std::uint32_t upper) override;
    void SetPos(std::uint32_t pos) override;
    void Tick() override;
    int GetPos() const;

private:
    HWND m_hWnd = nullptr;
};

} // namespace tessival
