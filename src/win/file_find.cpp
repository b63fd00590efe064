// The plain-file walk.
#include "win/file_find.h"

#include "win/path.h"

namespace tessival {

CFileEnumerator::CFileEnumerator(const std::string& folder) : m_strFolder(AddTrailingSeparator(folder)) {}

bool CFileEnumerator::Next(std::string& name) {
    for (;;) {
        if (!m_bStarted) {
            m_bStarted = true;
            // The search's first call already delivers an entry, so it goes through the same
            // folder test below as the later ones.
            m_find.reset(FindFirstFileA((m_strFolder + "*.*").c_str(), &m_data));
            if (!m_find) return false;
        } else if (!m_find || !FindNextFileA(m_find.get(), &m_data)) {
            // m_bStarted stays set, so further calls find no handle and return false again instead
            // of restarting the walk.
            m_find.reset();
            return false;
        }
        if (m_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        name = m_data.cFileName;
        return true;
    }
}

bool HoldsPlainFile(const std::string& folder) {
    std::string name;
    return CFileEnumerator(folder).Next(name);
}

} // namespace tessival
