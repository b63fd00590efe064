// Writing the run lines to the run log.
#include "files/run_log.h"

#include "files/text_file.h"
#include "files/work_context.h"

namespace tessival {

bool CWorkContext::WriteRunLog() {
    // A run without problems keeps the log of the last run that had some.
    if (m_runLines.empty()) return false;
    CTextFileWriter file;
    // A log that cannot be written is not worth stopping or failing a run for.
    if (!file.Create(m_strProgramFolder + kRunLogFile)) return false;
    for (const std::string& line : m_runLines) {
        file.Write(line);
        file.Write("\n");
    }
    return file.Close();
}

} // namespace tessival
