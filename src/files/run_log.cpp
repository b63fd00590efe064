// Writing the run lines to the run log.
#include "files/run_log.h"

#include "files/link_check.h"
#include "files/text_file.h"
#include "files/work_context.h"

namespace tessival {

bool CWorkContext::WriteRunLog() {
    // A run without problems keeps the log of the last run that had some.
    if (m_runLines.empty()) return false;
    const std::string path = m_strProgramFolder + kRunLogFile;
    // A log that is a link is not followed; like one that cannot be written, it is not worth
    // stopping or failing a run for.
    if (!IsLinkFreeBelow(m_strProgramFolder, path)) return false;
    CTextFileWriter file;
    if (!file.Create(path)) return false;
    for (const std::string& line : m_runLines) {
        file.Write(line);
        file.Write("\n");
    }
    return file.Close();
}

} // namespace tessival
