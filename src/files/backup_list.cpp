// Reading and writing a backup folder's list.
#include "files/backup_list.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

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

const CListedFile* CBackupList::Find(const std::string& name) const {
    const auto it = m_files.find(FoldFileName(name));
    return it == m_files.end() ? nullptr : &it->second;
}

void CBackupList::Add(CListedFile file) {
    std::string key = FoldFileName(file.m_strName);
    // A second entry with the same folded name replaces the first; Read notices this by its line
    // count.
    m_files[std::move(key)] = std::move(file);
}

ListState CBackupList::Read(const std::string& folder, CHoldBudget* holds, CCopyFailure* failure) {
    m_files.clear();
    const std::string path = AddTrailingSeparator(folder) + kBackupListFile;
    std::string text;
    if (const ListState read = ReadJournalText(path, text, holds, failure); read != ListState::kGood) return read;
    std::size_t lines = 0;
    bool ended = false, started = false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        // A last line without CR LF, or anything after the end line, makes the list damaged.
        if (end == std::string::npos || ended) return m_files.clear(), ListState::kDamaged;
        const std::string_view line(text.data() + start, end - start);
        start = end + 2;
        if (!started) {
            // No clear is needed here, as nothing is added before the header.
            if (line != kHeader) return ListState::kDamaged;
            started = true;
            continue;
        }
        const std::size_t tab1 = line.find('\t');
        if (tab1 == std::string_view::npos) return m_files.clear(), ListState::kDamaged;
        if (line.substr(0, tab1) == "end") {
            std::uint64_t count = 0;
            if (!ParseJournalNumber(line.substr(tab1 + 1), 10, count) || count != lines)
                return m_files.clear(), ListState::kDamaged;
            ended = true;
            continue;
        }
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos || tab2 + 1 >= line.size()) return m_files.clear(), ListState::kDamaged;
        CListedFile file;
        file.m_strName = std::string(line.substr(tab2 + 1));
        const std::string_view size = line.substr(0, tab1), sum = line.substr(tab1 + 1, tab2 - tab1 - 1);
        if (size == "-" && sum == "-") {
            file.m_bLost = true;
        } else if (!ParseJournalNumber(size, 10, file.m_nSize) || sum.size() != 16 ||
                   !ParseJournalNumber(sum, 16, file.m_nSum)) {
            return m_files.clear(), ListState::kDamaged;
        }
        Add(std::move(file));
        ++lines;
    }
    // Two lines whose names fold alike, such as A.bmp and a.bmp, give a line count of 2 but one
    // map entry, so the list is damaged. Empty text ends here too, with ended still false.
    if (!ended || lines != m_files.size()) return m_files.clear(), ListState::kDamaged;
    return ListState::kGood;
}

DWORD CBackupList::Write(const std::string& folder, CHoldBudget* holds, CCopyFailure* failure) const {
    std::string text = std::string(kHeader) + "\r\n";
    for (const auto& [key, file] : m_files) {
        // The longest form takes 39 bytes: 20 digits, a tab, 16 hex digits, a tab and the
        // terminator. The checksum is zero-padded because Read insists on 16 digits: 0x1f is
        // written as 000000000000001f.
        char numbers[64];
        if (file.m_bLost)
            std::snprintf(numbers, sizeof numbers, "-\t-\t");
        else
            std::snprintf(numbers, sizeof numbers, "%llu\t%016llx\t", static_cast<unsigned long long>(file.m_nSize),
                          static_cast<unsigned long long>(file.m_nSum));
        text += numbers + file.m_strName + "\r\n";
    }
    text += "end\t" + std::to_string(m_files.size()) + "\r\n";

    return WriteJournalFile(AddTrailingSeparator(folder) + kBackupListFile, text, holds, failure);
}

} // namespace tessival
