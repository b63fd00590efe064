// The mapped copy of old-look bitmaps over installed ones.
#include "files/mapped_copy.h"

#include <atomic>
#include <unordered_set>

#include "files/bitmap_check.h"
#include "win/code_page.h"
#include "win/file_system.h"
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

// The longest ID a spreadsheet's number cell may have shortened: the five-digit IDs.
constexpr std::size_t kPaddedIdLength = 5;

// The old look of id with leading zeros added, up to five digits, when one of those exists: a
// number cell drops them (01002 arrives as 1002). Empty when none does.
std::string ZeroPaddedOldLook(const std::string& source, const std::string& id) {
    if (id.empty() || id.size() >= kPaddedIdLength) return {};
    for (const char c : id)
        if (c < '0' || c > '9') return {};
    for (std::string padded = "0" + id; padded.size() <= kPaddedIdLength; padded.insert(0, 1, '0')) {
        const std::string path = BitmapPath(source, padded);
        if (PathExists(path)) return path;
    }
    return {};
}
} // namespace

bool CopyMapped(CWorkContext& work, const std::string& sourceFolder, const std::string& targetFolder) {
    CRecordList& records = work.m_records;
    if (records.empty()) return true;
    const std::string source = AddTrailingSeparator(sourceFolder);
    const std::string target = AddTrailingSeparator(targetFolder);
    CIndexedLines lines;
    std::atomic<bool> ok{true};
    std::atomic<std::size_t> missing{0};
    std::atomic<std::size_t> oldLookMissing{0};
    std::atomic<std::size_t> unusable{0};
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
        // Nothing broken, and no bitmap of another size, goes into the installation. The check
        // sees the bytes the copy read anyway, and the installed bitmap's header through the
        // handle that overwrites it.
        BitmapProblem problem = BitmapProblem::kNone;
        CBitmapSize size, installedSize;
        CCopyOptions options;
        options.m_nTargetHead = kBitmapHeadBytes;
        options.m_checkTarget = [&](std::string_view bytes, std::string_view head) {
            problem = CheckOldLook(bytes, head, &size, &installedSize);
            return problem == BitmapProblem::kNone;
        };
        switch (work.CopyOneFile(from, to, CopyTarget::kExisting, options)) {
        case CopyEnd::kCopied:
            break;
        case CopyEnd::kSourceMissing: {
            ++oldLookMissing;
            flagMissing(i, record.m_strOldName, from);
            // Told, never copied: the zeros are a guess.
            const std::string padded = ZeroPaddedOldLook(source, record.m_strOldId);
            if (!padded.empty())
                lines.Add(i, padded + " : 旧ID「" + record.m_strOldId +
                                 "」のビットマップはありませんが、先頭に0を付けたこのファイルがあります。表計算ソフト"
                                 "で保存したときに0が消えたのかもしれません。対応表（IconIDMap.csv）の旧IDを確かめて"
                                 "ください。");
            break;
        }
        case CopyEnd::kRefused:
            records[i]->m_bMissing = true;
            ++unusable;
            lines.Add(i, RefusedLine(problem, from, size, to, installedSize));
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
    lines.MoveTo(work.m_runLines);
    work.m_counts.m_nMissing += missing;
    work.m_counts.m_nOldLookMissing += oldLookMissing;
    work.m_counts.m_nUnusable += unusable;
    return ok;
}

} // namespace tessival
