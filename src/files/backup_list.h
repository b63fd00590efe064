// The list a backup folder keeps of its files: each file's name, size and checksum (64-bit
// FNV-1a, win/checksum.h), written when the backup is taken and flushed before the folder is
// renamed into place. A backup is trusted only as far as its files agree with it.
//
// The file, TessivalBackup.lst in each backup folder, is ASCII text with CR LF line ends:
//     TessivalBackupList 1
//     <size in decimal> TAB <checksum, 16 hex digits> TAB <file name>
//     - TAB - TAB <file name>          (a file the backup had and lost: no good copy is kept)
//     end TAB <number of file lines>
// A list whose first or last line is not there, or whose count disagrees, is damaged.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win/file_copy.h"
#include "win/hold_waits.h"

namespace tessival {

inline constexpr char kBackupListFile[] = "TessivalBackup.lst";

struct CListedFile {
    std::string m_strName; // as the folder holds it
    std::uint64_t m_nSize = 0;
    std::uint64_t m_nSum = 0;
    bool m_bLost = false; // no good copy: the file is named, never trusted
};

// What a folder's list says of the folder as a backup.
enum class ListState {
    kNone,       // no list: a backup taken by an earlier version (or no folder)
    kGood,       // read whole
    kDamaged,    // there, but not a whole list
    kUnreadable, // there, but held or refused for longer than a hold is waited for
};

// The entries are one vector in the order of their folded names (the file's order), searched by
// halves: tens of thousands of files cost their entries and nothing a file besides.
class CBackupList {
public:
    CBackupList() = default;
    CBackupList(const CBackupList& other);
    CBackupList(CBackupList&& other) noexcept;
    CBackupList& operator=(const CBackupList& other);
    CBackupList& operator=(CBackupList&& other) noexcept;

    // Reads folder's list; a hold is waited out within holds. On kUnreadable, *failure says why.
    ListState Read(const std::string& folder, CHoldBudget* holds = nullptr, CCopyFailure* failure = nullptr);
    // What Read would say of folder's list, keeping none of its entries.
    static ListState Check(const std::string& folder, CHoldBudget* holds = nullptr, CCopyFailure* failure = nullptr);
    // Writes the list into folder durably: a new file beside it, flushed, and renamed over the old
    // one with the rename made durable. A cut leaves the old list or the new one, whole. The
    // Windows error, or ERROR_SUCCESS; the file it was met on in *failure.
    DWORD Write(const std::string& folder, CHoldBudget* holds, CCopyFailure* failure) const;

    // The entry of name (ASCII letters in either case, as the file system compares); null if none.
    // Safe to call from several threads at once.
    const CListedFile* Find(const std::string& name) const;
    // Takes the place of an entry of the same name. Adds in any order cost no more than in order:
    // the entries are put in order once, when they are next looked at.
    void Add(CListedFile file);
    std::size_t Size() const { return Sorted().size(); }
    // The entries in the order of their folded names.
    auto begin() const { return Sorted().begin(); }
    auto end() const { return Sorted().end(); }

private:
    const std::vector<CListedFile>& Sorted() const;

    // In order up to m_nSorted; the Adds since then after it, put in order by Sorted().
    mutable std::vector<CListedFile> m_files;
    mutable std::atomic<std::size_t> m_nSorted{0};
};

// The list's own name (kBackupListFile) in any case of its letters: a walk of a backup folder
// skips it.
bool IsBackupListFile(const std::string& name);
// Reads a journal file (a backup's list, or the record of what the tool wrote) whole: kGood when
// it was read (its lines still to be checked), kNone when there is none, kUnreadable when it was
// held or refused for longer than a hold is waited for (why in *failure).
ListState ReadJournalText(const std::string& path, std::string& text, CHoldBudget* holds, CCopyFailure* failure);

// True when bytes are what entry lists (and entry is not lost).
bool MatchesList(const CListedFile& entry, std::string_view bytes);
// Empty, or nothing but zero bytes: what a cut leaves of a file whose data never reached the disk.
bool IsBlank(std::string_view bytes);

} // namespace tessival
