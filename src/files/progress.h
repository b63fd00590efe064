// The progress indicator as the file work sees it; the window behind it stays unknown here.
#pragma once

#include <cstdint>

namespace tessival {

class IProgressIndicator {
public:
    virtual ~IProgressIndicator() = default;
    // Range 0..upper; the full count, never cut to 16 bits.
    virtual void SetRange(std::uint32_t upper) = 0;
    virtual void SetPos(std::uint32_t pos) = 0;
    // One step further: position + 1. Called once per file copied, so it must stay cheap.
    virtual void Tick() = 0;
};

// The indicator of work with no window to show it in.
class CNoProgress : public IProgressIndicator {
public:
    void SetRange(std::uint32_t) override {}
    void SetPos(std::uint32_t) override {}
    void Tick() override {}
};

// A phase's bar starts here: range 0..count of the copies it will make, at position 0.
inline void StartProgress(IProgressIndicator& progress, std::uint32_t count) {
    progress.SetRange(count);
    progress.SetPos(0);
}

} // namespace tessival
