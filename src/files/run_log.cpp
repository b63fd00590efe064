// Writing the run lines to the run log.
#include "files/run_log.h"

#include <windows.h>

#include "win/handles.h"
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

namespace {

CUniqueFile OpenHistory(const std::string& path) {
    // Appended to, shared for reading: an administrator may have it open in a viewer.
    return CUniqueFile(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

} // namespace

bool AppendHistory(const std::string& programFolder, const std::string& line) {
    const std::string path = programFolder + kHistoryFile;
    if (!IsLinkFreeBelow(programFolder, path)) return false;
    const std::string text = line + "\r\n";
    CUniqueFile file = OpenHistory(path);
    if (!file) return false;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 &&
        size.QuadPart + static_cast<LONGLONG>(text.size()) > static_cast<LONGLONG>(kHistoryCapBytes)) {
        // The full history becomes the older half, replacing the one before it.
        file.reset();
        const std::string old = programFolder + kHistoryOldFile;
        if (IsLinkFreeBelow(programFolder, old)) MoveFileExA(path.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING);
        file = OpenHistory(path);
        if (!file) return false;
    }
    return WriteAll(file.get(), text.data(), static_cast<DWORD>(text.size()));
}

} // namespace tessival
