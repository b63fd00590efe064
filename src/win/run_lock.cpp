// The named mutexes of CRunLock, in a private namespace where Windows offers one.
#include "win/run_lock.h"

#include <sddl.h>

#include <cstdio>

#include "win/checksum.h"
#include "win/code_page.h"

namespace tessival {

namespace {

// A mutex that another account made and this one may not open cannot be waited on: it is looked
// at again at this interval.
constexpr DWORD kRetryMs = 100;
// Open and create race with another process doing the same: tried again this often.
constexpr int kNamespaceTries = 5;
// Only Administrators and SYSTEM may open the namespace, and so create or open a name in it.
constexpr char kNamespaceSecurity[] = "D:(A;;GA;;;BA)(A;;GA;;;SY)";

// The mutex name, once it is ours within what deadline leaves; none when it is not.
CUniqueHandle Take(const std::string& name, ULONGLONG deadline) {
    const auto left = [deadline]() -> DWORD {
        const ULONGLONG now = GetTickCount64();
        return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    };
    for (;;) {
        CUniqueHandle mutex(CreateMutexA(nullptr, FALSE, name.c_str()));
        if (mutex) {
            // An abandoned mutex is ours: its holder ended without letting go.
            const DWORD waited = WaitForSingleObject(mutex.get(), left());
            if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return mutex;
            return {};
        }
        const DWORD wait = left();
        if (wait == 0) return {};
        Sleep(wait < kRetryMs ? wait : kRetryMs);
    }
}

// The boundary every holder names: the Administrators group. A process whose token does not hold
// it enabled (a user's, or an administrator's that is not elevated) cannot create the namespace.
HANDLE AdministratorsBoundary(const std::wstring& space) {
    // Wine's CreateBoundaryDescriptorW returns none, and its other namespace calls abort the
    // program: nothing else is called without a boundary.
    HANDLE boundary = CreateBoundaryDescriptorW(space.c_str(), 0);
    if (!boundary) return nullptr;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) ||
        !AddSIDToBoundaryDescriptor(&boundary, sid)) {
        DeleteBoundaryDescriptor(boundary);
        return nullptr;
    }
    return boundary;
}

} // namespace

CRunLock::CRunLock(std::string space) : m_strSpace(std::move(space)) {}

void CRunLock::OpenNamespace() {
    const std::wstring space = ToWide(CP_ACP, m_strSpace);
    HANDLE boundary = AdministratorsBoundary(space);
    if (!boundary) return;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kNamespaceSecurity, SDDL_REVISION_1,
                                                              &attributes.lpSecurityDescriptor, nullptr)) {
        DeleteBoundaryDescriptor(boundary);
        return;
    }
    for (int i = 0; i < kNamespaceTries && !m_namespace; ++i) {
        m_namespace = OpenPrivateNamespaceW(boundary, space.c_str());
        if (m_namespace) break;
        m_namespace = CreatePrivateNamespaceW(&attributes, boundary, space.c_str());
        // Another process made it between the two calls: it is opened on the next try.
        if (!m_namespace && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    LocalFree(attributes.lpSecurityDescriptor);
    DeleteBoundaryDescriptor(boundary);
}

void CRunLock::CloseNamespace() {
    // Closed, never destroyed: other holders and waiters still use it.
    if (m_namespace) ClosePrivateNamespace(m_namespace, 0);
    m_namespace = nullptr;
}

std::string CRunLock::FullName(const std::string& name) const {
    if (m_namespace) return m_strSpace + "\\" + name;
    return "Global\\" + m_strSpace + "." + name;
}

bool CRunLock::Acquire(const std::vector<std::string>& names, DWORD waitMs) {
    Release();
    OpenNamespace();
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    for (const std::string& name : names) {
        const std::string full = FullName(name);
        CUniqueHandle mutex = Take(full, deadline);
        if (!mutex) {
            // A holder of the same kind marks the name while it holds it; a mutex of that name
            // made by anything else has no mark.
            const CUniqueHandle mark(OpenEventA(SYNCHRONIZE, FALSE, FullName(name + ".Run").c_str()));
            Release();
            m_holder = mark ? LockHolder::kOwner : LockHolder::kOther;
            m_strHeldName = full;
            return false;
        }
        m_held.push_back(std::move(mutex));
        m_marks.emplace_back(CreateEventA(nullptr, TRUE, FALSE, FullName(name + ".Run").c_str()));
    }
    return true;
}

void CRunLock::Release() {
    m_marks.clear();
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it) ReleaseMutex(it->get());
    m_held.clear();
    CloseNamespace();
    m_holder = LockHolder::kNone;
    m_strHeldName.clear();
}

std::string LockName(std::string_view kind, std::string_view key) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a64(key)));
    std::string name(kind);
    return name.append(".").append(hash);
}

} // namespace tessival
