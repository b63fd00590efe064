// Where a seat's installed bitmaps stand, read only: for each target of the map and each size,
// whether it holds its old look, its original, or a newer original that KELOⅡ put there since
// the backup was taken.
#pragma once

#include <cstddef>

#include "files/installation.h"
#include "files/work_context.h"

namespace tessival {

struct CTargetCounts {
    std::size_t m_nTargets = 0;  // the map's rows times the two sizes
    std::size_t m_nOldLook = 0;  // byte-equal to the row's old-look bitmap in KELO
    std::size_t m_nOriginal = 0; // what the backup holds for it (or, with no backup, not the old look)
    std::size_t m_nNewer = 0;    // neither: KELOⅡ wrote it after the backup was taken
    std::size_t m_nMissing = 0;  // no installed bitmap
    // Of the originals, those that have an old look in KELO: a switch would have written them.
    std::size_t m_nSwitchableOriginal = 0;
};

// Classifies every target of work.m_records against work's old-look and installed sets and the
// backup given (its folders empty when there is none). An installed bitmap is the old look when
// its bytes are the old look's; else the original when its size and checksum are those the
// backup's list holds for it (with no list: when its bytes are the backup file's); else, when a
// backup is there, a newer original. Only reads.
CTargetCounts ClassifyTargets(const CWorkContext& work, const CIconSet& backup);

} // namespace tessival
