// The second line of a box that stops a run.
#include "runs/stop_detail.h"

#include "runs/messages.h"
#include "win/path.h"

namespace tessival {

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
    // The strict size comparison means a path equal to the prefix does not match, so ShownPath
    // never shortens a path to nothing.
    return !prefix.empty() && s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Only the default case shows the Windows error number; the named causes take just the path.
std::string CauseLine(const CWorkContext& work, const CCopyFailure& failure) {
    const std::string path = ShownPath(work, failure.m_strPath);
    switch (failure.m_nError) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return FormatText(IDS_CAUSE_HELD, {path});
    case ERROR_ACCESS_DENIED:
        return FormatText(IDS_CAUSE_DENIED, {path});
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FormatText(IDS_CAUSE_DISK_FULL, {path});
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        return FormatText(IDS_CAUSE_NO_FOLDER, {path});
    default:
        return FormatText(IDS_CAUSE_OTHER, {path, std::to_string(failure.m_nError)});
    }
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
    const UINT next = NextStepOf(result);
    // ERROR_SUCCESS in m_firstFailure stands for no recorded failure.
    if (next == 0 || work.m_firstFailure.m_nError == ERROR_SUCCESS) return {};
    // The two texts are joined without a separator, so a break between them has to come from the
    // message texts.
    return CauseLine(work, work.m_firstFailure) + LoadText(next);
}

} // namespace tessival
