// The rule at every overwrite: the target's bytes, read through the handle that writes them, decide.
#include "files/overwrite_rule.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "files/backup.h"
#include "files/backup_list.h"
#include "files/bitmap_check.h"
#include "win/checksum.h"
#include "win/code_page.h"
#include "win/handles.h"
#include "win/path.h"

namespace tessival {

namespace {

bool ReadOpened(HANDLE file, std::string& bytes) {
    bytes.clear();
    char chunk[16 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) return false;
        if (!got) return true;
        bytes.append(chunk, got);
    }
}

// The whole file, shared with every other reader and writer, a moment's hold waited out within
// holds; ERROR_SUCCESS, or why it could not be read.
DWORD ReadWhole(const std::string& path, std::string& bytes, CHoldBudget& holds) {
    CHoldWaits waits(&holds);
    for (;;) {
        const CUniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (file) return ReadOpened(file.get(), bytes) ? ERROR_SUCCESS : GetLastError();
        const DWORD error = GetLastError();
        if (!waits.Retry(error, path)) return error;
    }
}

} // namespace

COverwriteRule::COverwriteRule(CWorkContext& work, CInstallationState& state) : m_work(work), m_state(state) {
    const CSizeFolders sizes = SizeFolders(work.m_installedSet, work.m_backupSet);
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        m_strInstalled[s] = AddTrailingSeparator(sizes[s].m_strFrom);
        m_strBackup[s] = AddTrailingSeparator(sizes[s].m_strTo);
        for (const CInstalledFile& file : state.m_files[s]) {
            for (const CWrittenFile& w : state.m_record.Find(s, file.m_strName)) {
                if (w.m_bKnown) continue;
                m_halfWritten.emplace(s, FoldFileName(file.m_strName));
                break;
            }
        }
    }
}

bool COverwriteRule::Applies(std::size_t s) const {
    return m_state.m_bTrusted && m_state.m_listStates[s] == ListState::kGood;
}

bool COverwriteRule::IsToolsOwn(std::size_t s, const std::string& name, std::uint64_t size, std::uint64_t sum) const {
    if (m_halfWritten.count({s, FoldFileName(name)})) return true;
    for (const CWrittenFile& w : m_state.m_record.Find(s, name))
        if (w.m_bKnown && w.m_nSize == size && w.m_nSum == sum) return true;
    return false;
}

COverwriteRule::Copy COverwriteRule::BackupCopy(std::size_t s, const CListedFile& entry) const {
    std::string bytes;
    const std::string path = m_strBackup[s] + entry.m_strName;
    const DWORD error = ReadWhole(path, bytes, m_work.m_holds);
    // A copy that is not there at all is damage too: its list names it.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Copy::kDamaged;
    if (error != ERROR_SUCCESS) {
        m_work.NoteFailure({error, path});
        return Copy::kUnreadable;
    }
    return MatchesList(entry, bytes) ? Copy::kWhole : Copy::kDamaged;
}

void COverwriteRule::NoteBroken(std::size_t s, const std::string& name) {
    const std::string path = m_strInstalled[s] + name;
    if (std::find(m_state.m_broken.begin(), m_state.m_broken.end(), path) == m_state.m_broken.end())
        m_state.m_broken.push_back(path);
}

OverwriteVerdict COverwriteRule::BeforeSwitchWrite(std::size_t s, const std::string& name, std::string_view target,
                                                   const CWrittenFile* justWritten) {
    if (!Applies(s)) return OverwriteVerdict::kWrite;
    const std::uint64_t sum = Fnv1a64(target);
    const std::lock_guard<std::mutex> lock(m_mutex);
    const CListedFile* entry = m_state.m_lists[s].Find(name);
    if (entry && MatchesList(*entry, target)) {
        // The original is about to go: its backup copy must be whole, or be made whole from it.
        const Copy copy = BackupCopy(s, *entry);
        if (copy == Copy::kWhole) return OverwriteVerdict::kWrite;
        if (copy == Copy::kUnreadable) return OverwriteVerdict::kFailed;
        std::vector<std::string> mended;
        if (!TakeIntoBackup(m_work, m_state, s, {name}, TakeIn::kMend, false, &mended, nullptr))
            return OverwriteVerdict::kFailed;
        if (mended.empty()) return OverwriteVerdict::kNoWholeCopy;
        return OverwriteVerdict::kWrite;
    }
    if (justWritten && justWritten->m_nSize == target.size() && justWritten->m_nSum == sum)
        return OverwriteVerdict::kWrite;
    if (IsToolsOwn(s, name, target.size(), sum)) return OverwriteVerdict::kWrite;
    if (IsWholeBitmap(target)) {
        // A newer original, changed since the run's first look: into the backup before it goes.
        std::vector<std::string> taken;
        if (!TakeIntoBackup(m_work, m_state, s, {name}, TakeIn::kNewer, false, &taken, nullptr))
            return OverwriteVerdict::kFailed;
        // Taken only while the list is whole; Applies says it is.
        return taken.empty() ? OverwriteVerdict::kFailed : OverwriteVerdict::kWrite;
    }
    // Broken: never taken in. Written over only while the backup holds its original whole.
    const Copy copy = entry && !entry->m_bLost ? BackupCopy(s, *entry) : Copy::kDamaged;
    if (copy == Copy::kUnreadable) return OverwriteVerdict::kFailed;
    if (copy == Copy::kWhole) {
        NoteBroken(s, name);
        return OverwriteVerdict::kWrite;
    }
    m_state.m_noWholeCopy.push_back(m_strInstalled[s] + name);
    return OverwriteVerdict::kNoWholeCopy;
}

OverwriteVerdict COverwriteRule::BeforeRestoreWrite(std::size_t s, const std::string& name, std::string_view target) {
    if (!Applies(s)) return OverwriteVerdict::kWrite;
    const std::uint64_t sum = Fnv1a64(target);
    const std::lock_guard<std::mutex> lock(m_mutex);
    const CListedFile* entry = m_state.m_lists[s].Find(name);
    if (entry && MatchesList(*entry, target)) return OverwriteVerdict::kLeave;
    if (IsToolsOwn(s, name, target.size(), sum)) return OverwriteVerdict::kWrite;
    if (!IsWholeBitmap(target)) {
        NoteBroken(s, name);
        return OverwriteVerdict::kWrite;
    }
    std::vector<std::string> taken;
    if (!TakeIntoBackup(m_work, m_state, s, {name}, TakeIn::kNewer, false, &taken, nullptr) || taken.empty())
        return OverwriteVerdict::kFailed;
    return OverwriteVerdict::kLeave;
}

} // namespace tessival
