// The mapped copy of old-look bitmaps over installed ones.
#include "files/mapped_copy.h"

#include <atomic>
#include <unordered_set>

#include "win/checksum.h"
#include "win/code_page.h"
#include "win/path.h"

namespace tessival {

namespace {

// True when two rows name the same installed bitmap. Their copies must then go in map order, so
// that the later row's old look ends up installed, and never at once into one file.
bool TwoRowsShareATarget(const CRecordList& records) {
    const CLeadByteTable& lead = SystemLeadBytes();
    std::unordered_set<std::string> names;
    for (const auto& record : records)
        // The name as the file system compares names: ASCII letters in one case.
        if (!names.insert(FoldAsciiCase(record->m_strNewId, lead)).second) return true;
    return false;
}

// "The file does not exist", written right behind the path with no space.
constexpr char kMissingSuffix[] = "ファイルが存在しません";
} // namespace

bool CopyMapped(CWorkContext& work, const std::string& sourceFolder, const std::string& targetFolder,
                std::vector<CRowWrite>* writes) {
    CRecordList& records = work.m_records;
    if (writes) writes->assign(records.size(), CRowWrite());
    if (records.empty()) return true;
    const std::string source = AddTrailingSeparator(sourceFolder);
    const std::string target = AddTrailingSeparator(targetFolder);
    CIndexedLines lines;
    std::atomic<bool> ok{true};
    std::atomic<std::size_t> missing{0};
    std::atomic<std::size_t> oldLookMissing{0};
    // A row whose bitmap is missing is flagged and named in a line; it is not a failure. The
    // tool never creates an installed bitmap that is not already there, and names the old look
    // when both are missing.
    const auto flagMissing = [&](std::size_t i, const std::string& name, const std::string& path) {
        records[i]->m_bMissing = true;
        ++missing;
        lines.Add(i, name + " : " + path + kMissingSuffix);
    };
    const unsigned threads = TwoRowsShareATarget(records) ? 1 : kCopyThreads;
    work.m_copyThreads.ForEach(records.size(), threads, [&](std::size_t i) {
        const CIconMapRecord& record = *records[i];
        const std::string from = BitmapPath(source, record.m_strOldId);
        const std::string to = BitmapPath(target, record.m_strNewId);
        CCopyOptions options;
        if (writes) {
            options.m_check = [&, i](std::string_view bytes) {
                (*writes)[i] = {true, false, bytes.size(), Fnv1a64(bytes)};
                return true;
            };
        }
        switch (work.CopyOneFile(from, to, CopyTarget::kExisting, options)) {
        case CopyEnd::kCopied:
            if (writes) (*writes)[i].m_bCopied = true;
            break;
        case CopyEnd::kSourceMissing:
            ++oldLookMissing;
            flagMissing(i, record.m_strOldName, from);
            break;
        case CopyEnd::kTargetMissing:
            if (writes) (*writes)[i].m_bTried = false; // nothing was there to write over
            flagMissing(i, record.m_strNewName, to);
            break;
        case CopyEnd::kFailed:
        case CopyEnd::kRefused: // no check is asked for
            ok = false;
            lines.Add(i, from + " -> " + to);
            break;
        }
    });
    lines.MoveTo(work.m_runLines);
    work.m_counts.m_nMissing += missing;
    work.m_counts.m_nOldLookMissing += oldLookMissing;
    return ok;
}

} // namespace tessival
