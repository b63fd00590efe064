// The work context: the state a run shares between its file operations.
#include "files/work_context.h"

#include <utility>

namespace tessival {

CWorkContext::CWorkContext(std::string programFolder, IProgressIndicator& progress)
    : m_strProgramFolder(std::move(programFolder)), m_progress(progress) {}

void CWorkContext::LocateSets() {
    m_oldLookSet.Locate(ICONSET_OLD_LOOK, m_strProgramFolder);
    m_installedSet.Locate(ICONSET_INSTALLED, m_strProgramFolder);
    m_backupSet.Locate(ICONSET_BACKUP, m_strProgramFolder);
}

void CWorkContext::AddRunLine(const std::string& line) {
    m_runLines.push_back(line);
}

void CWorkContext::StartPhase() {
    m_runLines.clear();
    m_counts = CCopyCounts();
}

} // namespace tessival
