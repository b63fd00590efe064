// Writing the run lines to the run log.
#include "files/run_log.h"

#include "win/link_check.h"
#include "win/text_file.h"

namespace tessival {

bool WriteRunLog(const CWorkContext& work) {
    // A run without problems keeps the log of the last run that had some.
    if (work.m_runLines.empty() && work.m_runNotes.empty()) return false;
    const std::string path = work.m_strProgramFolder + kRunLogFile;
    // A log that is a link is not followed; like one that cannot be written, it is not worth
    // stopping or failing a run for.
    if (!IsLinkFreeBelow(work.m_strProgramFolder, path)) return false;
    CTextFileWriter file;
    if (!file.Create(path, &work.m_holds)) return false;
    for (const auto* lines : {&work.m_runNotes, &work.m_runLines}) {
        for (const std::string& line : *lines) {
            file.Write(line);
            file.Write("\n");
        }
    }
    return file.Close();
}

} // namespace tessival
