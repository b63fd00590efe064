// The lock names of a run, from its folders as the file system compares them.
#include "runs/run_guard.h"

#include "files/installation.h"
#include "win/ansi_text.h"
#include "win/code_page.h"
#include "win/path.h"
#include "win/run_lock.h"

namespace tessival {

namespace {

constexpr char kLockPrefix[] = "Tessival";

// One spelling of a folder: without its trailing separator, ASCII letters in one case.
std::string Folded(const std::string& folder) {
    const CLeadByteTable& lead = SystemLeadBytes();
    return FoldAsciiCase(StripTrailingSeparator(folder, lead), lead);
}

} // namespace

std::vector<std::string> RunLockNames(const std::string& programFolder) {
    std::vector<std::string> names = {LockName(kLockPrefix, "ProgramFolder", Folded(programFolder))};
    const CIconSet installed;
    if (!installed.m_strDrawingFolder.empty())
        names.push_back(LockName(kLockPrefix, "Installation", Folded(installed.m_strDrawingFolder)));
    return names;
}

} // namespace tessival
