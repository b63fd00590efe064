// The mapped copy of old-look bitmaps over installed ones.
#include "files/mapped_copy.h"

#include <atomic>
#include <unordered_map>
#include <vector>

#include "files/bitmap_check.h"
#include "files/overwrite_rule.h"
#include "win/checksum.h"
#include "win/code_page.h"
#include "win/file_system.h"
#include "win/path.h"

namespace tessival {

namespace {

// The rows grouped by the installed bitmap they name, as the file system compares names (ASCII
// letters in one case): the rows of a group are copied one after the other in map order, so that
// the last row's old look ends up installed and no two copies go into one file at once. Every
// other row may go on any copy thread.
struct CTargetGroups {
    std::vector<std::size_t> m_rows;   // group by group, each in map order
    std::vector<std::size_t> m_starts; // where each group starts in m_rows, and m_rows.size() last
};

CTargetGroups GroupByTarget(const CRecordList& records) {
    const CLeadByteTable& lead = SystemLeadBytes();
    std::unordered_map<std::string, std::size_t> groupOf;
    groupOf.reserve(records.size());
    std::vector<std::size_t> group(records.size());
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto [it, added] = groupOf.try_emplace(FoldAsciiCase(records[i]->m_strNewId, lead), sizes.size());
        if (added) sizes.push_back(0);
        group[i] = it->second;
        ++sizes[it->second];
    }
    CTargetGroups groups;
    groups.m_starts.assign(sizes.size() + 1, 0);
    for (std::size_t g = 0; g < sizes.size(); ++g) groups.m_starts[g + 1] = groups.m_starts[g] + sizes[g];
    std::vector<std::size_t> next(groups.m_starts.begin(), groups.m_starts.end() - 1);
    groups.m_rows.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) groups.m_rows[next[group[i]]++] = i;
    return groups;
}

// "The file does not exist", written right behind the path with no space.
constexpr char kMissingSuffix[] = "ファイルが存在しません";

// A row left as it was since its original is whole nowhere: neither in the backup nor installed.
constexpr char kNoWholeCopySuffix[] =
    " : 元のアイコンがバックアップにもインストール先にも壊れずに残っていないため、切り替えませんでした。"
    "このビットマップはKELOⅡの修復（再インストール）で元に戻してください。";

// The longest ID a spreadsheet's number cell may have shortened: the five-digit IDs.
constexpr std::size_t kPaddedIdLength = 5;

// The bitmap of id in folder with leading zeros added, up to five digits, when one of those
// exists: a number cell drops them (01002 arrives as 1002). Empty when none does.
std::string ZeroPaddedBitmap(const std::string& source, const std::string& id) {
    if (id.empty() || id.size() >= kPaddedIdLength) return {};
    for (const char c : id)
        if (c < '0' || c > '9') return {};
    for (std::string padded = "0" + id; padded.size() <= kPaddedIdLength; padded.insert(0, 1, '0')) {
        const std::string path = BitmapPath(source, padded);
        if (PathExists(path)) return path;
    }
    return {};
}
std::atomic<BeforeOverwriteHook> g_beforeOverwrite{nullptr};

} // namespace

void SetBeforeOverwriteHook(BeforeOverwriteHook hook) {
    g_beforeOverwrite = hook;
}

bool CopyMapped(CWorkContext& work, const std::string& sourceFolder, const std::string& targetFolder,
                std::vector<CRowWrite>* writes, COverwriteRule* rule, std::size_t size) {
    CRecordList& records = work.m_records;
    if (writes) writes->assign(records.size(), CRowWrite());
    if (records.empty()) return true;
    const std::string source = AddTrailingSeparator(sourceFolder);
    const std::string target = AddTrailingSeparator(targetFolder);
    CIndexedLines lines;
    std::atomic<bool> ok{true};
    std::atomic<std::size_t> missing{0};
    std::atomic<std::size_t> oldLookMissing{0};
    std::atomic<std::size_t> unusable{0};
    std::atomic<std::size_t> noWholeCopy{0};
    // A row whose bitmap is missing is flagged and named in a line; it is not a failure. The
    // tool never creates an installed bitmap that is not already there, and names the old look
    // when both are missing. A row with text after its fourth field may hold a name with an
    // unquoted comma, which moved its IDs: the line says so.
    const auto flagMissing = [&](std::size_t i, const std::string& name, const std::string& path) {
        records[i]->m_bMissing = true;
        ++missing;
        lines.Add(i, name + " : " + path + kMissingSuffix +
                         (records[i]->m_bTextAfterFourth ? work.m_strCommaHint : std::string()));
    };
    const bool proved = rule && rule->Applies(size);
    const BeforeOverwriteHook hook = g_beforeOverwrite;
    // justWritten: what the group's row before this one wrote into the same target, if it did.
    const auto copyRow = [&](std::size_t i, CWrittenFile& justWritten) {
        const CIconMapRecord& record = *records[i];
        const std::string from = BitmapPath(source, record.m_strOldId);
        const std::string to = BitmapPath(target, record.m_strNewId);
        // Nothing broken, and no bitmap of another size, goes into the installation. The check
        // sees the bytes the copy read anyway, and the installed bitmap's header through the
        // handle that overwrites it. Only a copy the check let through may have written: a
        // refused one leaves the installed bitmap as it was, and it is not the tool's.
        // With the rule, the whole target is read, and its bytes say whether it may be written.
        BitmapProblem problem = BitmapProblem::kNone;
        OverwriteVerdict verdict = OverwriteVerdict::kWrite;
        CBitmapSize bitmapSize, installedSize;
        std::uint64_t writtenSize = 0, writtenSum = 0;
        CCopyOptions options;
        options.m_nTargetHead = proved ? kWholeTarget : kBitmapHeadBytes;
        options.m_checkTarget = [&, i](std::string_view bytes, std::string_view head) {
            problem = CheckOldLook(bytes, head, &bitmapSize, &installedSize);
            if (problem != BitmapProblem::kNone) return false;
            if (proved) {
                verdict = rule->BeforeSwitchWrite(size, BitmapPath("", record.m_strNewId), head,
                                                  justWritten.m_bKnown ? &justWritten : nullptr);
                if (verdict != OverwriteVerdict::kWrite) return false;
            }
            writtenSize = bytes.size();
            writtenSum = Fnv1a64(bytes);
            if (writes) (*writes)[i] = {true, false, writtenSize, writtenSum};
            return true;
        };
        if (hook) hook(to);
        switch (work.CopyOneFile(from, to, CopyTarget::kExisting, options)) {
        case CopyEnd::kCopied:
            if (writes) (*writes)[i].m_bCopied = true;
            justWritten = {writtenSize, 0, writtenSum, true};
            break;
        case CopyEnd::kSourceMissing: {
            ++oldLookMissing;
            flagMissing(i, record.m_strOldName, from);
            // Told, never copied: the zeros are a guess.
            const std::string padded = ZeroPaddedBitmap(source, record.m_strOldId);
            if (!padded.empty())
                lines.Add(i, padded + " : 旧ID「" + record.m_strOldId +
                                 "」のビットマップはありませんが、先頭に0を付けたこのファイルがあります。表計算ソフト"
                                 "で保存したときに0が消えたのかもしれません。対応表（IconIDMap.csv）の旧IDを確かめて"
                                 "ください。");
            break;
        }
        case CopyEnd::kRefused:
            if (verdict == OverwriteVerdict::kFailed) {
                ok = false;
                lines.Add(i, from + " -> " + to);
                break;
            }
            if (verdict == OverwriteVerdict::kNoWholeCopy) {
                records[i]->m_bMissing = true;
                ++noWholeCopy;
                lines.Add(i, to + kNoWholeCopySuffix);
                break;
            }
            records[i]->m_bMissing = true;
            ++unusable;
            lines.Add(i, RefusedLine(problem, from, bitmapSize, to, installedSize));
            break;
        case CopyEnd::kTargetMissing:
            if (writes) (*writes)[i].m_bTried = false; // nothing was there to write over
            flagMissing(i, record.m_strNewName, to);
            // A new ID loses its zeros the same way (00205 arrives as 205, looked for as 0205).
            if (const std::string padded = ZeroPaddedBitmap(target, record.m_strNewId); !padded.empty())
                lines.Add(i, padded + " : 新ID「" + record.m_strNewId +
                                 "」のビットマップはありませんが、先頭に0を付けたこのファイルがあります。表計算ソフト"
                                 "で保存したときに0が消えたのかもしれません。対応表（IconIDMap.csv）の新IDを確かめて"
                                 "ください。");
            break;
        case CopyEnd::kFailed:
            ok = false;
            lines.Add(i, from + " -> " + to);
            break;
        }
    };
    const CTargetGroups groups = GroupByTarget(records);
    work.m_copyThreads.ForEach(groups.m_starts.size() - 1, kCopyThreads, [&](std::size_t g) {
        CWrittenFile justWritten;
        for (std::size_t k = groups.m_starts[g]; k < groups.m_starts[g + 1]; ++k)
            copyRow(groups.m_rows[k], justWritten);
    });
    lines.MoveTo(work.m_runLines);
    work.m_counts.m_nMissing += missing;
    work.m_counts.m_nOldLookMissing += oldLookMissing;
    work.m_counts.m_nUnusable += unusable;
    work.m_counts.m_nNoWholeCopy += noWholeCopy;
    return ok;
}

} // namespace tessival
