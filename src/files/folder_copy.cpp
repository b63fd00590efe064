// The folder copy.
#include "files/folder_copy.h"

#include <utility>
#include <vector>

#include "win/file_find.h"
#include "win/path.h"

namespace tessival {

int CopyFolder(CWorkContext& work, const std::string& sourceFolder, const std::string& targetFolder) {
    std::vector<std::string> names;
    CFileEnumerator files(sourceFolder);
    for (std::string name; files.Next(name);) names.push_back(std::move(name));
    if (targetFolder.empty()) return static_cast<int>(names.size());

    const std::string target = AddTrailingSeparator(targetFolder);
    // Into a folder without files (a new backup) every copy creates its file. New names in one
    // folder are made one at a time, so those copies stay on one thread.
    const bool creating = !HoldsPlainFile(target);
    CIndexedLines failures;
    work.m_copyThreads.ForEach(names.size(), creating ? 1 : kCopyThreads, [&](std::size_t i) {
        const std::string from = files.Folder() + names[i];
        const std::string to = target + names[i];
        if (work.CopyOneFile(from, to, creating ? CopyTarget::kNew : CopyTarget::kExistingOrNew) != CopyEnd::kCopied)
            failures.Add(i, from + " -> " + to);
    });
    const bool failed = !failures.Empty();
    failures.MoveTo(work.m_runLines);
    return failed ? -1 : 0;
}

} // namespace tessival
