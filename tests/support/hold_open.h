// A file held open by "another program": the way tests make opens and copies of it fail.
#pragma once

#include <string>

#include "win/handles.h"

namespace tessival::test {

enum class HoldAccess { kRead, kReadWrite };

// Opens an existing file with no sharing, so that every other open of it fails until the owner
// is closed. A file that cannot be held fails the test, naming the path; the owner is then empty.
CUniqueFile HoldOpen(const std::string& path, HoldAccess access = HoldAccess::kRead);

} // namespace tessival::test
