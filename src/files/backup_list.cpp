// Reading and writing a backup folder's list.
#include "files/backup_list.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "win/ansi_text.h"
#include "win/checksum.h"
#include "win/code_page.h"
#include "win/durable_file.h"
#include "win/path.h"

namespace tessival {

namespace {

// Turns the text of a backup folder's list into entries and back. The entries sit in a map keyed
// by folded file name, so lookups, duplicates and the order of written lines follow that key. Read
// empties the map, gets the text through ReadJournalText and keeps entries only when the header,
// the lines and the closing count agree. Write produces the same format, so a change to one has to
// be matched in the other.
constexpr char kHeader[] = "TessivalBackupList 1";

// Puts the lists' late Adds in order, for readers on any thread.
std::mutex g_sortMutex;

bool NameLess(const CListedFile& a, const CListedFile& b) {
    return CompareFileNames(a.m_strName, b.m_strName) < 0;
}

} // namespace

bool IsBackupListFile(const std::string& name) {
    static const std::string folded = FoldFileName(kBackupListFile);
    return FoldFileName(name) == folded;
}

ListState ReadJournalText(const std::string& path, std::string& text, CHoldBudget* holds, CCopyFailure* failure) {
    // Only ERROR_FILE_NOT_FOUND means there is no list. Any other error has to stay kUnreadable,
    // or a list that is there but could not be read would pass for a backup without one.
    switch (ReadJournalFile(path, text, holds, failure)) {
    case ERROR_SUCCESS:
        return ListState::kGood;
    case ERROR_FILE_NOT_FOUND:
        return ListState::kNone;
    default:
        return ListState::kUnreadable;
    }
}

bool MatchesList(const CListedFile& entry, std::string_view bytes) {
    return !entry.m_bLost && bytes.size() == entry.m_nSize && Fnv1a64(bytes) == entry.m_nSum;
}

bool IsBlank(std::string_view bytes) {
    for (const char c : bytes)
        if (c != 0) return false;
    return true;
}

CBackupList::CBackupList(const CBackupList& other) : m_files(other.Sorted()), m_nSorted(m_files.size()) {}

CBackupList::CBackupList(CBackupList&& other) noexcept
    : m_files(std::move(other.m_files)), m_nSorted(other.m_nSorted.load()) {
    other.m_files.clear();
    other.m_nSorted = 0;
}

CBackupList& CBackupList::operator=(const CBackupList& other) {
    if (this != &other) {
        m_files = other.Sorted();
        m_nSorted = m_files.size();
    }
    return *this;
}

CBackupList& CBackupList::operator=(CBackupList&& other) noexcept {
    if (this != &other) {
        m_files = std::move(other.m_files);
        m_nSorted = other.m_nSorted.load();
        other.m_files.clear();
        other.m_nSorted = 0;
    }
    return *this;
}

const std::vector<CListedFile>& CBackupList::Sorted() const {
    if (m_nSorted.load(std::memory_order_acquire) == m_files.size()) return m_files;
    const std::lock_guard<std::mutex> lock(g_sortMutex);
    const std::size_t sorted = m_nSorted.load(std::memory_order_relaxed);
    if (sorted == m_files.size()) return m_files;
    // The late Adds in order, the last of one name in place of the others (and of an earlier
    // entry of that name), then merged with the entries in order.
    const auto late = m_files.begin() + static_cast<std::ptrdiff_t>(sorted);
    std::stable_sort(late, m_files.end(), NameLess);
    const auto lastOfName = [](auto first, auto last) {
        auto out = first;
        for (auto it = first; it != last; ++it) {
            if (it + 1 != last && !NameLess(*it, *(it + 1))) continue;
            if (out != it) *out = std::move(*it);
            ++out;
        }
        return out;
    };
    m_files.erase(lastOfName(late, m_files.end()), m_files.end());
    std::inplace_merge(m_files.begin(), m_files.begin() + static_cast<std::ptrdiff_t>(sorted), m_files.end(), NameLess);
    // After the merge an earlier entry stands just before the late one of its name.
    m_files.erase(lastOfName(m_files.begin(), m_files.end()), m_files.end());
    m_nSorted.store(m_files.size(), std::memory_order_release);
    return m_files;
}

const CListedFile* CBackupList::Find(const std::string& name) const {
    const std::vector<CListedFile>& files = Sorted();
    const auto it =
        std::lower_bound(files.begin(), files.end(), name, [](const CListedFile& file, const std::string& key) {
            return CompareFileNames(file.m_strName, key) < 0;
        });
    return it == files.end() || CompareFileNames(it->m_strName, name) != 0 ? nullptr : &*it;
}

void CBackupList::Add(CListedFile file) {
    // In order after the last entry (a list read back, or names given in order): still in order.
    const bool inOrder = m_nSorted == m_files.size() &&
                         (m_files.empty() || CompareFileNames(m_files.back().m_strName, file.m_strName) < 0);
    m_files.push_back(std::move(file));
    if (inOrder) m_nSorted = m_files.size();
}

namespace {

// The lines of a list's text, each file line to onFile: kGood when the text is a whole list (its
// names still to be checked for one listed twice), else kDamaged.
template <typename OnFile>
ListState ParseList(const std::string& text, OnFile onFile) {
    std::size_t lines = 0;
    bool ended = false, started = false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos || ended) return ListState::kDamaged;
        const std::string_view line(text.data() + start, end - start);
        start = end + 2;
        if (!started) {
            if (line != kHeader) return ListState::kDamaged;
            started = true;
            continue;
        }
        const std::size_t tab1 = line.find('\t');
        if (tab1 == std::string_view::npos) return ListState::kDamaged;
        if (line.substr(0, tab1) == "end") {
            std::uint64_t count = 0;
            if (!ParseJournalNumber(line.substr(tab1 + 1), 10, count) || count != lines) return ListState::kDamaged;
            ended = true;
            continue;
        }
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos || tab2 + 1 >= line.size()) return ListState::kDamaged;
        CListedFile file;
        file.m_strName = std::string(line.substr(tab2 + 1));
        const std::string_view size = line.substr(0, tab1), sum = line.substr(tab1 + 1, tab2 - tab1 - 1);
        if (size == "-" && sum == "-") {
            file.m_bLost = true;
        } else if (!ParseJournalNumber(size, 10, file.m_nSize) || sum.size() != 16 ||
                   !ParseJournalNumber(sum, 16, file.m_nSum)) {
            return ListState::kDamaged;
        }
        onFile(std::move(file));
        ++lines;
    }
    return ended ? ListState::kGood : ListState::kDamaged;
}

} // namespace

ListState CBackupList::Read(const std::string& folder, CHoldBudget* holds, CCopyFailure* failure) {
    m_files.clear();
    m_nSorted = 0;
    const std::string path = AddTrailingSeparator(folder) + kBackupListFile;
    std::string text;
    if (const ListState read = ReadJournalText(path, text, holds, failure); read != ListState::kGood) return read;
    // One entry a line, at most: room for them all made once, not grown as they come.
    std::size_t lines = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) ++lines;
    m_files.reserve(lines);
    std::size_t files = 0;
    const ListState parsed = ParseList(text, [&](CListedFile file) {
        Add(std::move(file));
        ++files;
    });
    // A name listed twice leaves fewer entries than lines: damaged.
    if (parsed != ListState::kGood || files != Sorted().size()) {
        m_files.clear();
        m_nSorted = 0;
        return ListState::kDamaged;
    }
    return ListState::kGood;
}

ListState CBackupList::Check(const std::string& folder, CHoldBudget* holds, CCopyFailure* failure) {
    const std::string path = AddTrailingSeparator(folder) + kBackupListFile;
    std::string text;
    if (const ListState read = ReadJournalText(path, text, holds, failure); read != ListState::kGood) return read;
    // Names in their folded order, as the tool writes them, cannot hold one twice; any other
    // order is read whole to tell.
    std::string last;
    bool inOrder = true;
    const ListState parsed = ParseList(text, [&](CListedFile file) {
        if (inOrder && !last.empty() && CompareFileNames(last, file.m_strName) >= 0) inOrder = false;
        last = std::move(file.m_strName);
    });
    if (parsed != ListState::kGood || inOrder) return parsed;
    text.clear();
    CBackupList list;
    return list.Read(folder, holds, failure);
}

DWORD CBackupList::Write(const std::string& folder, CHoldBudget* holds, CCopyFailure* failure) const {
    const std::vector<CListedFile>& files = Sorted();
    std::size_t next = 0;
    bool started = false, ended = false;
    return WriteJournalFile(
        AddTrailingSeparator(folder) + kBackupListFile,
        [&](std::string& piece) {
            if (!started) {
                started = true;
                piece.append(kHeader).append("\r\n");
            }
            // A few hundred lines a piece.
            for (const std::size_t stop = std::min(files.size(), next + 512); next < stop; ++next) {
                const CListedFile& file = files[next];
                char numbers[64];
                if (file.m_bLost)
                    std::snprintf(numbers, sizeof numbers, "-\t-\t");
                else
                    std::snprintf(numbers, sizeof numbers, "%llu\t%016llx\t",
                                  static_cast<unsigned long long>(file.m_nSize),
                                  static_cast<unsigned long long>(file.m_nSum));
                piece.append(numbers).append(file.m_strName).append("\r\n");
            }
            if (next < files.size()) return true;
            if (!ended) piece.append("end\t").append(std::to_string(files.size())).append("\r\n");
            ended = true;
            return false;
        },
        holds, failure);
}

} // namespace tessival
