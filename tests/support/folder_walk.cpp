// The walk over a folder's entries.
#include "support/folder_walk.h"

#include "win/path.h"

namespace tessival::test {

// Walks one folder through a single find handle, which the first Next() opens and later calls
// advance. The handle is released when the entries run out, and further calls then return false
// instead of starting again.
CFolderWalk::CFolderWalk(const std::string& folder) : m_strFolder(AddTrailingSeparator(folder)) {}

bool CFolderWalk::Next(CFolderEntry& entry) {
    WIN32_FIND_DATAA data;
    for (;;) {
        if (!m_bStarted) {
            m_bStarted = true;
            m_find.reset(FindFirstFileA((m_strFolder + "*").c_str(), &data));
            if (!m_find) return false;
        } else if (!m_find || !FindNextFileA(m_find.get(), &data)) {
            m_find.reset();
            return false;
        }
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        entry.name = name;
        entry.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.reparsePoint = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // Widening before the shift keeps the high half: high 1 and low 5 give 4294967301.
        entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        return true;
    }
}

} // namespace tessival::test
