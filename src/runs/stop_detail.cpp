// The second line of a box that stops a run.
#include "runs/stop_detail.h"

#include "files/registry_record.h"
#include "runs/messages.h"
#include "win/code_page.h"
#include "win/path.h"

namespace tessival {

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
    // The strict size comparison means a path equal to the prefix does not match, so ShownPath
    // never shortens a path to nothing.
    return !prefix.empty() && s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool IsBelow(const std::string& path, const std::string& folder) {
    return !folder.empty() && StartsWith(path, AddTrailingSeparator(folder));
}

// The nearest folder on path's way that is there; when it is a file, a folder cannot be made or
// entered there. Empty when that folder is a folder (or nothing on the way is there).
std::string FileInTheWay(const std::string& path) {
    const CLeadByteTable& lead = SystemLeadBytes();
    std::string folder = StripTrailingSeparator(path, lead);
    for (;;) {
        const std::size_t cut = FindLastChar(folder, '\\', lead);
        if (cut == std::string::npos || cut < 3) return {};
        folder.resize(cut);
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? std::string() : folder;
    }
}

} // namespace

std::string SystemErrorText(DWORD error) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out(text ? text : "", text ? length : 0);
    if (text) LocalFree(text);
    // One line: the system's text ends with CR LF, and may hold more.
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string FileErrorCause(const CWorkContext& work, const std::string& file, DWORD error) {
    const std::string path = ShownPath(work, file);
    // The tool's own files (the backup, its lists, the log, the old looks) are not KELOⅡ's.
    const bool own = IsBelow(file, work.m_strProgramFolder);
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return FormatText(own ? IDS_CAUSE_OWN_FILE_HELD : IDS_CAUSE_HELD, {path});
    case ERROR_USER_MAPPED_FILE:
        return FormatText(own ? IDS_CAUSE_OWN_FILE_HELD : IDS_CAUSE_MAPPED, {path});
    case ERROR_ACCESS_DENIED:
        return FormatText(own ? IDS_CAUSE_PROGRAM_FOLDER_DENIED : IDS_CAUSE_DENIED, {path});
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FormatText(IDS_CAUSE_DISK_FULL, {path});
    case ERROR_FILENAME_EXCED_RANGE:
        return FormatText(own ? IDS_CAUSE_PATH_TOO_LONG : IDS_CAUSE_PATH_TOO_LONG_INSTALLED, {path});
    case ERROR_CANT_ACCESS_FILE:
        return FormatText(IDS_CAUSE_CANNOT_ACCESS, {path});
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_DIRECTORY: {
        const std::string blocker = FileInTheWay(file);
        if (!blocker.empty()) return FormatText(IDS_CAUSE_FILE_IN_WAY, {ShownPath(work, blocker)});
        return FormatText(IDS_CAUSE_NO_FOLDER, {path});
    }
    default: {
        const std::string text = SystemErrorText(error);
        if (text.empty()) return FormatText(IDS_CAUSE_OTHER, {path, std::to_string(error)});
        return FormatText(IDS_CAUSE_SYSTEM, {path, std::to_string(error), text});
    }
    }
}

namespace {

// KELOⅡ is the likely holder of an installed bitmap; the restore's advice says to end it only then.
bool CauseIsKelo(const CWorkContext& work, const CCopyFailure& failure) {
    const DWORD e = failure.m_nError;
    return (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION || e == ERROR_USER_MAPPED_FILE) &&
           !IsBelow(failure.m_strPath, work.m_strProgramFolder);
}

// 0 means the result has no next step, and StopDetail then gives no detail at all.
UINT NextStepOf(UINT result) {
    switch (result) {
    case IDS_BACKUP_FAILED:
        return IDS_NEXT_AFTER_BACKUP;
    case IDS_SWITCH_FAILED:
        return IDS_NEXT_AFTER_SWITCH;
    case IDS_RESTORE_FAILED:
        return IDS_NEXT_AFTER_RESTORE;
    default:
        return 0;
    }
}

} // namespace

std::string ShownPath(const CWorkContext& work, const std::string& path) {
    // The paths were built from these folders, so a byte-wise start is theirs.
    for (const std::string& folder : {work.m_strProgramFolder, work.m_installedSet.m_strDrawingFolder}) {
        if (folder.empty()) continue;
        // The separator keeps a sibling out: with folder C:\App, C:\App\a.bmp becomes a.bmp, but
        // C:\App2\a.bmp stays whole. The comparison is case-sensitive, so a path spelled in
        // another case also stays whole.
        const std::string base = AddTrailingSeparator(folder);
        if (StartsWith(path, base)) return path.substr(base.size());
    }
    return path;
}

namespace {

// A name with a character that the ANSI code page lacks comes from Windows with "?" in its place:
// "?" is no character of a file name, and never the trail byte of a double-byte character.
bool HoldsStandIn(const std::string& path) {
    const std::size_t start = path.compare(0, 4, "\\\\?\\") == 0 ? 4 : 0;
    return path.find('?', start) != std::string::npos;
}

} // namespace

std::string FolderNameDetail(const CWorkContext& work) {
    if (HoldsStandIn(work.m_strProgramFolder))
        return FormatText(IDS_FOLDER_NAME_PROGRAM, {StripTrailingSeparator(work.m_strProgramFolder)});
    if (HoldsStandIn(work.m_installedSet.m_strDrawingFolder))
        return FormatText(IDS_FOLDER_NAME_DRAWING, {work.m_installedSet.m_strDrawingFolder});
    return {};
}

std::string UpgradedDetail(const CWorkContext& work) {
    const std::string older = OtherVersionBackup(work);
    if (older.empty()) return {};
    return FormatText(IDS_UPGRADED_DETAIL, {older, work.m_installedSet.m_strVersion, work.m_installedSet.m_strVersion});
}

std::string DamagedLine(const CWorkContext& work, const std::string& path) {
    return FormatText(IDS_DAMAGED_FILE, {ShownPath(work, path)});
}

std::string DamagedDetail(const CWorkContext& work, UINT result) {
    if (work.m_damaged.empty()) return {};
    std::string detail = DamagedLine(work, work.m_damaged.front());
    // With three damaged files the first is named and the count given is 2; the empty check above
    // keeps the subtraction from wrapping.
    if (work.m_damaged.size() > 1) detail += FormatText(IDS_DAMAGED_MORE, {std::to_string(work.m_damaged.size() - 1)});
    // Any result other than IDS_RESTORE_DAMAGED gets the switch wording.
    return detail +
           LoadText(result == IDS_RESTORE_DAMAGED ? IDS_NEXT_AFTER_DAMAGED_RESTORE : IDS_NEXT_AFTER_DAMAGED_SWITCH);
}

std::string StopDetail(const CWorkContext& work, UINT result) {
    UINT next = NextStepOf(result);
    if (next == 0 || work.m_firstFailure.m_nError == ERROR_SUCCESS) return {};
    if (next == IDS_NEXT_AFTER_RESTORE && !CauseIsKelo(work, work.m_firstFailure)) next = IDS_NEXT_AFTER_RESTORE_KEPT;
    return FileErrorCause(work, work.m_firstFailure.m_strPath, work.m_firstFailure.m_nError) + LoadText(next);
}

} // namespace tessival
