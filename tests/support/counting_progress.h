// A progress indicator for tests: remembers the range and position and counts the ticks.
#pragma once

#include <cstdint>

#include "files/progress.h"

namespace tessival::test {

class CCountingProgress : public IProgressIndicator {
public:
    void SetRange(std::uint32_t upper) override { m_nRange = upper; }
    void SetPos(std::uint32_t pos) override { m_nPos = pos; }
    void Tick() override {
        ++m_nPos;
        ++m_nTicks;
    }

    std::uint32_t m_nRange = 0;
    std::uint32_t m_nPos = 0;
    unsigned m_nTicks = 0;
};

} // namespace tessival::test
