// The mapped copy: each record's old-look bitmap over the installed bitmap its new ID names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/work_context.h"

namespace tessival {

// Copies each record's old-look bitmap in sourceFolder over its installed bitmap in
// targetFolder. A row whose bitmap is missing is flagged (m_bMissing) and named in a run line (with
// work.m_strCommaHint where the row had text after its fourth field); it is not a failure, and no
// installed bitmap that is not already there is created. An old look
// that is no whole BMP, or not of its installed bitmap's size, is not copied: flagged, counted
// (m_nUnusable) and named in a run line with why. False when a copy failed (its run line
// "from -> to").
// writes, when given, gets one entry per record: what its copy wrote, for the record of what the
// tool wrote (the checksum from the bytes the copy reads anyway).
struct CRowWrite {
    bool m_bTried = false;  // the copy began writing, or may have
    bool m_bCopied = false; // and ended well
    std::uint64_t m_nSize = 0;
    std::uint64_t m_nSum = 0;
};
// rule, when given, judges each target's bytes before the copy writes over them (size: 0 for
// ICON16, 1 for ICON24): a row it refuses is not written, and is named (state.m_noWholeCopy) or,
// when what had to come first failed, counted as a failed copy.
class COverwriteRule;
bool CopyMapped(CWorkContext& work, const std::string& sourceFolder, const std::string& targetFolder,
                std::vector<CRowWrite>* writes = nullptr, COverwriteRule* rule = nullptr, std::size_t size = 0);

// A test build's seam: called with each target's path right before the copy that overwrites it
// opens it, after the run's first look at it. The program sets none.
using BeforeOverwriteHook = void (*)(const std::string& target);
void SetBeforeOverwriteHook(BeforeOverwriteHook hook);

} // namespace tessival
