// Folder copy, single-file copy and the mapped copy of old-look bitmaps over installed ones.
#include <windows.h>

#include "files/file_copy.h"
#include "files/handles.h"
#include "files/path_utils.h"
#include "files/work_context.h"

namespace tessival {

namespace {
// "The file does not exist", written right behind the path with no space.
constexpr char kMissingSuffix[] = "ファイルが存在しません";
constexpr char kBmp[] = ".bmp";
} // namespace

int CWorkContext::CopyFolder(const std::string& sourceFolder, const std::string& targetFolder) {
    const bool countOnly = targetFolder.empty();
    int count = 0;
    bool failed = false;
    const std::string source = AddTrailingSeparator(sourceFolder);
    const std::string target = countOnly ? std::string() : AddTrailingSeparator(targetFolder);
    // Into a folder without files (a new backup) every copy creates its file.
    const CopyTarget mode = !countOnly && !HoldsPlainFile(target) ? CopyTarget::kNew : CopyTarget::kExistingOrNew;

    WIN32_FIND_DATAA entry;
    CUniqueFind search(FindFirstFileA((source + "*.*").c_str(), &entry));
    if (!search) return count;
    do {
        // Hidden, system and read-only files are plain files here; only folders are skipped.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (countOnly) {
            ++count;
            continue;
        }
        const std::string from = source + entry.cFileName;
        const std::string to = target + entry.cFileName;
        if (!CopyOneFile(from, to, mode)) {
            AddRunLine(from + " -> " + to);
            failed = true;
        }
    } while (FindNextFileA(search.get(), &entry));
    return failed ? -1 : count;
}

bool CWorkContext::CopyOneFile(const std::string& from, const std::string& to, CopyTarget target) {
    const bool copied = CopyFileTo(from, to, target);
    m_progress.Tick();
    return copied;
}

bool CWorkContext::CopyMapped(const std::string& sourceFolder, const std::string& targetFolder) {
    bool ok = true;
    if (m_records.empty()) return ok;
    const std::string source = AddTrailingSeparator(sourceFolder);
    const std::string target = AddTrailingSeparator(targetFolder);
    for (const auto& record : m_records) {
        const std::string from = source + record->m_strOldId + kBmp;
        if (!PathExists(from)) {
            record->m_bMissing = true;
            AddRunLine(record->m_strOldName + " : " + from + kMissingSuffix);
            continue;
        }
        const std::string to = target + record->m_strNewId + kBmp;
        // The tool never creates an installed bitmap that is not already there.
        if (!PathExists(to)) {
            record->m_bMissing = true;
            AddRunLine(record->m_strNewName + " : " + to + kMissingSuffix);
            continue;
        }
        if (!CopyOneFile(from, to, CopyTarget::kExisting)) {
            ok = false;
            AddRunLine(from + " -> " + to);
        }
    }
    return ok;
}

} // namespace tessival
