// The lock names of a run, from its folders as the file system compares them.
#include "runs/run_guard.h"

#include "files/icon_sets.h"
#include "win/ansi_text.h"
#include "win/code_page.h"
#include "runs/messages.h"
#include "win/path.h"
#include "win/run_lock.h"

namespace tessival {

namespace {

// One spelling of a folder: without its trailing separator, ASCII letters in one case.
std::string Folded(const std::string& folder) {
    const CLeadByteTable& lead = SystemLeadBytes();
    return FoldAsciiCase(StripTrailingSeparator(folder, lead), lead);
}

} // namespace

std::vector<std::string> RunLockNames(const std::string& programFolder) {
    std::vector<std::string> names = {LockName("ProgramFolder", Folded(programFolder))};
    const CIconSet installed;
    if (!installed.m_strDrawingFolder.empty())
        names.push_back(LockName("Installation", Folded(installed.m_strDrawingFolder)));
    return names;
}

std::vector<std::string> DialogLockNames(const std::string& programFolder) {
    return {LockName("Dialog", Folded(programFolder))};
}

std::string LockHeldText(const CRunLock& lock, UINT ownerText) {
    if (lock.Holder() == LockHolder::kOther) return FormatText(IDS_LOCK_HELD_ELSEWHERE, {lock.HeldName()});
    return LoadText(ownerText);
}

} // namespace tessival
