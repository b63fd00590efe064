// Folder copy, single-file copy and the mapped copy of old-look bitmaps over installed ones.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/ansi_text.h"
#include "files/file_copy.h"
#include "files/file_find.h"
#include "files/path_utils.h"
#include "files/work_context.h"

namespace tessival {

namespace {

// Run lines from the copy threads, each with the index of its row or file; they go into the
// run-line list in that order, as one thread would have added them. At most one line per index.
class CIndexedLines {
public:
    void Add(std::size_t index, std::string line) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(index, std::move(line));
    }
    bool Empty() const { return m_lines.empty(); }
    void MoveTo(std::vector<std::string>& runLines) {
        std::sort(m_lines.begin(), m_lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& entry : m_lines) runLines.push_back(std::move(entry.second));
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::size_t, std::string>> m_lines;
};

// The file name an ID makes, as the file system compares names: ASCII letters in one case; the
// bytes of double-byte characters as they are.
std::string FoldedName(const std::string& id, const CLeadByteTable& lead) {
    std::string folded = id;
    for (std::size_t i = 0; i < folded.size(); ++i) {
        if (lead.IsLead(static_cast<unsigned char>(folded[i]))) {
            ++i;
            continue;
        }
        if (folded[i] >= 'a' && folded[i] <= 'z') folded[i] = static_cast<char>(folded[i] - 'a' + 'A');
    }
    return folded;
}

// True when two rows name the same installed bitmap. Their copies must then go in map order, so
// that the later row's old look ends up installed, and never at once into one file.
bool TwoRowsShareATarget(const CRecordList& records) {
    const CLeadByteTable& lead = SystemLeadBytes();
    std::unordered_set<std::string> names;
    for (const auto& record : records)
        if (!names.insert(FoldedName(record->m_strNewId, lead)).second) return true;
    return false;
}

// "The file does not exist", written right behind the path with no space.
constexpr char kMissingSuffix[] = "ファイルが存在しません";
constexpr char kBmp[] = ".bmp";
} // namespace

int CWorkContext::CopyFolder(const std::string& sourceFolder, const std::string& targetFolder) {
    std::vector<std::string> names;
    CFileEnumerator files(sourceFolder);
    for (std::string name; files.Next(name);) names.push_back(std::move(name));
    if (targetFolder.empty()) return static_cast<int>(names.size());

    const std::string target = AddTrailingSeparator(targetFolder);
    // Into a folder without files (a new backup) every copy creates its file. New names in one
    // folder are made one at a time, so those copies stay on one thread.
    const bool creating = !HoldsPlainFile(target);
    CIndexedLines failures;
    m_copyThreads.ForEach(names.size(), creating ? 1 : kCopyThreads, [&](std::size_t i) {
        const std::string from = files.Folder() + names[i];
        const std::string to = target + names[i];
        if (CopyOneFile(from, to, creating ? CopyTarget::kNew : CopyTarget::kExistingOrNew) != CopyEnd::kCopied)
            failures.Add(i, from + " -> " + to);
    });
    const bool failed = !failures.Empty();
    failures.MoveTo(m_runLines);
    return failed ? -1 : 0;
}

CopyEnd CWorkContext::CopyOneFile(const std::string& from, const std::string& to, CopyTarget target) {
    const CopyEnd end = CopyFileTo(from, to, target);
    if (end == CopyEnd::kSourceMissing || end == CopyEnd::kTargetMissing) return end;
    // The copy threads tick one at a time: the indicator need not be safe for threads.
    const std::lock_guard<std::mutex> lock(m_tickMutex);
    m_progress.Tick();
    ++(end == CopyEnd::kCopied ? m_counts.m_nCopied : m_counts.m_nFailed);
    return end;
}

bool CWorkContext::CopyMapped(const std::string& sourceFolder, const std::string& targetFolder) {
    if (m_records.empty()) return true;
    const std::string source = AddTrailingSeparator(sourceFolder);
    const std::string target = AddTrailingSeparator(targetFolder);
    CIndexedLines lines;
    std::atomic<bool> ok{true};
    std::atomic<std::size_t> missing{0};
    // A row whose bitmap is missing is flagged and named in a line; it is not a failure. The
    // tool never creates an installed bitmap that is not already there, and names the old look
    // when both are missing.
    const auto flagMissing = [&](std::size_t i, const std::string& name, const std::string& path) {
        m_records[i]->m_bMissing = true;
        ++missing;
        lines.Add(i, name + " : " + path + kMissingSuffix);
    };
    const unsigned threads = TwoRowsShareATarget(m_records) ? 1 : kCopyThreads;
    m_copyThreads.ForEach(m_records.size(), threads, [&](std::size_t i) {
        const CIconMapRecord& record = *m_records[i];
        const std::string from = source + record.m_strOldId + kBmp;
        const std::string to = target + record.m_strNewId + kBmp;
        switch (CopyOneFile(from, to, CopyTarget::kExisting)) {
        case CopyEnd::kCopied:
            break;
        case CopyEnd::kSourceMissing:
            flagMissing(i, record.m_strOldName, from);
            break;
        case CopyEnd::kTargetMissing:
            flagMissing(i, record.m_strNewName, to);
            break;
        case CopyEnd::kFailed:
            ok = false;
            lines.Add(i, from + " -> " + to);
            break;
        }
    });
    lines.MoveTo(m_runLines);
    m_counts.m_nMissing += missing;
    return ok;
}

} // namespace tessival
