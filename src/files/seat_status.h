// Where a seat's installed bitmaps stand, read only: for each target of the map and each size,
// whether it holds what the tool wrote (its old look), its original, or a newer original that
// KELOⅡ put there since the backup was taken.
#pragma once

#include <cstddef>

#include "files/icon_sets.h"
#include "files/work_context.h"

namespace tessival {

struct CTargetCounts {
    std::size_t m_nTargets = 0; // the map's rows times the two sizes
    // What the tool wrote: an old look, also one the map no longer names or that a newer drawing in
    // KELO has replaced since; and each target of a copy that was cut off or failed.
    std::size_t m_nOldLook = 0;
    std::size_t m_nHalfWritten = 0; // of m_nOldLook, the copies cut off or failed
    std::size_t m_nOriginal = 0;    // what the backup holds for it (or, with no backup, not the old look)
    std::size_t m_nNewer = 0;       // KELOⅡ wrote it after the backup was taken, or added it since
    std::size_t m_nMissing = 0;     // no installed bitmap
    // Of the originals, those that have an old look in KELO: a switch would have written them.
    std::size_t m_nSwitchableOriginal = 0;
    // The record of what the tool wrote answered (else the bytes did: a backup from an earlier
    // version, or none), and whether it was left in progress by a run cut short.
    bool m_bByRecord = false;
    bool m_bCutShort = false;
};

// Classifies every target of work.m_records against the backup given (its folders empty when there
// is none). Where that is this folder's own backup with its record of what the tool wrote, the
// record's classification (ClassifyInstallation) answers. Else, and for a target whose record
// cannot say whose it is, the bytes do: the old look when they are the row's old look in KELO; the
// original when their size and checksum are those the backup's list holds for it (with no list:
// when they are the backup file's); else, when a backup is there, a newer original. Only reads.
CTargetCounts ClassifyTargets(CWorkContext& work, const CIconSet& backup);

} // namespace tessival
