// The check of a backup against its list, read only: every file of both sizes, its size and, when
// asked, its checksum; a backup from an earlier version, with no list, for what it can show.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "files/backup_list.h"
#include "files/icon_sets.h"
#include "files/work_context.h"
#include "win/copy_threads.h"
#include "win/hold_waits.h"

namespace tessival {

enum class BadBackupFile {
    kMissing,     // listed, and not in the folder (or the size folder itself is not there)
    kSize,        // not of its listed size
    kContent,     // of its size, but its checksum is not the listed one
    kBlank,       // no list to check against, and empty or nothing but zero bytes
    kLost,        // the list itself says no good copy is kept
    kListDamaged, // the folder's list is not whole: it vouches for nothing
    kUnreadable,  // held or refused for longer than a hold is waited for
};

struct CBadBackupFile {
    std::string m_strPath;
    BadBackupFile m_kind;
};

struct CBackupCheck {
    bool m_bFound = false;              // either size folder is there
    std::array<ListState, 2> m_lists{}; // each size folder's list; kNone: no list (or no folder)
    std::size_t m_nChecked = 0;         // files looked at, listed or found
    std::vector<CBadBackupFile> m_bad;  // in the order of their paths
    bool Whole() const { return m_bFound && m_bad.empty(); }
    // Some size folder has no list, as a backup taken by an earlier version: sizes and checksums
    // could not be checked there.
    bool Unlisted() const { return m_lists[0] == ListState::kNone || m_lists[1] == ListState::kNone; }
};

// The backup of work's version that a restore would take: this folder's when either of its size
// folders is there, else the one the record names in another folder; the set's folders stay empty
// when there is neither.
CIconSet BackupToCheck(const CWorkContext& work);

// Checks backup's two size folders. readFiles: every file is read whole and checked against its
// listed size and checksum (or, with no list, for being blank), on threads when given; otherwise
// only the list and the sizes in the folder's entries are looked at, which costs no read of a
// file. Nothing is written.
CBackupCheck CheckBackupFiles(const CIconSet& backup, bool readFiles, CHoldBudget* holds,
                              CCopyThreads* threads = nullptr);

} // namespace tessival
