// A walk over every entry of one folder, folders too, for tests that look at what is on the disk.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "win/handles.h"

namespace tessival::test {

struct CFolderEntry {
    std::string name;
    bool folder = false;
    bool reparsePoint = false; // a link, which a walk down the tree does not follow
    std::uint64_t size = 0;
};

// Yields the entries of a folder in the order the file system returns them: plain files and
// folders, hidden and system ones too, all but "." and "..". A folder that is missing or cannot
// be read yields nothing. Unlike the program's plain-file enumerator, it shows what is there.
class CFolderWalk {
public:
    // folder may be given with or without a trailing separator.
    explicit CFolderWalk(const std::string& folder);

    // The next entry; false at the end.
    bool Next(CFolderEntry& entry);

private:
    std::string m_strFolder;
    CUniqueFind m_find;
    bool m_bStarted = false;
};

} // namespace tessival::test
