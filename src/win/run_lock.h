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

// Who kept a name that Acquire could not take.
enum class LockHolder {
    kNone,  // Acquire took every name
    kOwner, // another CRunLock of the same space: it marks every name it holds
    kOther, // something else holds or squats on the name
};

class CRunLock {
public:
    // The names live in space, a private namespace bounded to the Administrators group: a program
    // without administrator rights can neither create it nor open it, so it cannot hold a name of
    // it. Where Windows offers no private namespace (Wine has none) or this process may not have
    // it, the names are "Global\<space>.<name>", which any program of the machine can create.
    explicit CRunLock(std::string space);
    ~CRunLock() { Release(); }
    CRunLock(const CRunLock&) = delete;
    CRunLock& operator=(const CRunLock&) = delete;

    // Takes every name, in the order given, within waitMs in all (0: only if free now). False
    // when one stays held by another process (or by one whose mutex this account may not open),
    // and then none is held. Every holder must take the same names in the same order.
    bool Acquire(const std::vector<std::string>& names, DWORD waitMs);
    // On the thread that acquired.
    void Release();
    // After an Acquire that gave false: who kept the name, and that name as the system knows it.
    LockHolder Holder() const { return m_holder; }
    const std::string& HeldName() const { return m_strHeldName; }
    // True while the names are the private namespace's (from Acquire on).
    bool InPrivateNamespace() const { return m_namespace != nullptr; }

private:
    // The object name of name, in the namespace when there is one.
    std::string FullName(const std::string& name) const;
    void OpenNamespace();
    void CloseNamespace();

    std::string m_strSpace;
    // Open while a name is held or waited for: a private namespace is found only while a handle
    // to it is open.
    HANDLE m_namespace = nullptr;
    std::vector<CUniqueHandle> m_held;
    // One event per held name, "<name>.Run": it tells a waiter that gave up that a run of the same
    // kind holds the name, not another program.
    std::vector<CUniqueHandle> m_marks;
    LockHolder m_holder = LockHolder::kNone;
    std::string m_strHeldName;
};

// "<kind>.<hash>": a name for key from the 64-bit FNV-1a hash of key, so that a path of any length
// and any characters gives a short valid name.
std::string LockName(std::string_view kind, std::string_view key);

} // namespace tessival
