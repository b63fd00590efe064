// Named mutexes that keep one holder at a time for what their names stand for, as Windows tools
// keep to one running copy: held from Acquire until the owner ends, and let go by Windows when the
// holding process ends in any way (a killed holder leaves the mutex abandoned, and the next takes it).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "win/handles.h"

namespace tessival {

class CRunLock {
public:
    CRunLock() = default;
    ~CRunLock() { Release(); }
    CRunLock(const CRunLock&) = delete;
    CRunLock& operator=(const CRunLock&) = delete;

    // Takes every name, in the order given, within waitMs in all (0: only if free now). False
    // when one stays held by another process (or by one whose mutex this account may not open),
    // and then none is held. Every holder must take the same names in the same order.
    bool Acquire(const std::vector<std::string>& names, DWORD waitMs);
    // On the thread that acquired.
    void Release();

private:
    std::vector<CUniqueHandle> m_held;
};

// "Global\<prefix>.<kind>.<hash>": a name for key in every session, from the 64-bit FNV-1a hash
// of key, so that a path of any length and any characters gives a short valid name.
std::string LockName(std::string_view prefix, std::string_view kind, std::string_view key);

} // namespace tessival
