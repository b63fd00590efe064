// Folder copy, single-file copy and the mapped copy of old-look bitmaps over installed ones.
#include <windows.h>

#include "files/file_find.h"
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
    const std::string target = countOnly ? std::string() : AddTrailingSeparator(targetFolder);
    CFileEnumerator files(sourceFolder);
    for (std::string name; files.Next(name);) {
        if (countOnly) {
            ++count;
            continue;
        }
        const std::string from = files.Folder() + name;
        const std::string to = target + name;
        if (!CopyOneFile(from, to)) {
            AddRunLine(from + " -> " + to);
            failed = true;
        }
    }
    return failed ? -1 : count;
}

bool CWorkContext::CopyOneFile(const std::string& from, const std::string& to) {
    // CopyFileA refuses to replace a read-only, hidden or system target, and gives the target the
    // source's attributes when it copies. So the attributes are reset only where they stopped the
    // copy, which ends the same as resetting them always: a probe and an attribute call per file
    // cost a quarter of a copy under Wine, and in a new backup folder the probe of a name that is
    // not there yet costs as much as creating it.
    bool copied = CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
    if (!copied) {
        const DWORD attributes = GetFileAttributesA(to.c_str());
        constexpr DWORD kProtecting = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kProtecting)) {
            SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
            copied = CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
        }
    }
    m_progress.Tick();
    ++(copied ? m_counts.m_nCopied : m_counts.m_nFailed);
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
            ++m_counts.m_nMissing;
            AddRunLine(record->m_strOldName + " : " + from + kMissingSuffix);
            continue;
        }
        const std::string to = target + record->m_strNewId + kBmp;
        // The tool never creates an installed bitmap that is not already there.
        if (!PathExists(to)) {
            record->m_bMissing = true;
            ++m_counts.m_nMissing;
            AddRunLine(record->m_strNewName + " : " + to + kMissingSuffix);
            continue;
        }
        if (!CopyOneFile(from, to)) {
            ok = false;
            AddRunLine(from + " -> " + to);
        }
    }
    return ok;
}

} // namespace tessival
