// Files held open with no sharing.
#include "support/hold_open.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace tessival::test {

// Opens the file with a share mode of 0 and hands the handle to the caller, whose ownership keeps
// the file held.
CUniqueFile HoldOpen(const std::string& path, HoldAccess access) {
    const DWORD rights = access == HoldAccess::kReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    CUniqueFile file(CreateFileA(path.c_str(), rights, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        // Read at once, since building the message could overwrite it.
        const DWORD error = GetLastError();
        ADD_FAILURE() << "cannot hold " << path << " open (error " << error << ")";
    }
    return file;
}

} // namespace tessival::test
