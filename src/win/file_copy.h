// The single-file copy at the disk's floor: an existing target is overwritten in place, a new one
// is created through handles. Either way the copy ends as CopyFileA ends it: the source's bytes
// with no tail, the source's last-write time and attributes. It may be flushed to the disk before
// it returns, may wait out a moment's hold, and may have its bytes checked before it writes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "win/hold_waits.h"

namespace tessival {

// What a copy may do with its target.
enum class CopyTarget {
    kExisting,      // overwrite it; a missing target is a failed copy and is not created
    kExistingOrNew, // overwrite it, or create it when it is missing
    kNew,           // create it: the caller knows it is not there (a new folder)
};

// How a copy ended. A copy onto an existing target (kExisting) tells a missing source or target
// from a failure, so a caller that names missing files need not look for each first: under Wine
// every look is a lookup of the path. The other kinds create a missing target, and count a source
// that vanished as a failed copy. kRefused: the check refused the source's bytes, and the target
// was not touched.
enum class CopyEnd { kCopied, kFailed, kSourceMissing, kTargetMissing, kRefused };

// Why a copy failed: the Windows error, and the file it was met on (the source or the target).
struct CCopyFailure {
    DWORD m_nError = ERROR_SUCCESS;
    std::string m_strPath;
};

// CCopyOptions::m_nTargetHead for a check that reads the whole target.
inline constexpr std::size_t kWholeTarget = static_cast<std::size_t>(-1);

struct CCopyOptions {
    // The target's bytes are on the disk when the copy returns (FlushFileBuffers, which Wine
    // turns into an fsync): a backup's copy, before anything it protects is changed.
    bool m_bFlush = false;
    // A copy refused by a hold is tried again within this budget (CHoldWaits); none: at once final.
    CHoldBudget* m_pHolds = nullptr;
    // Given the source's whole bytes, on the copying thread, before the target is opened for
    // writing; false refuses the copy. May be called again when a hold makes the copy start over.
    std::function<bool(std::string_view)> m_check;
    // Given the source's whole bytes and the first m_nTargetHead bytes of an existing target (all
    // of it when shorter; kWholeTarget: all of it), read through the handle the copy then writes
    // with, before it writes; false refuses the copy and leaves the target as it was. Not called
    // for a target created new. A target that is read is opened without write sharing: nothing
    // can change it between the read and the write, and a program that holds it open for writing
    // is a hold. The check may copy other files itself (a take-in into the backup).
    std::size_t m_nTargetHead = 0;
    std::function<bool(std::string_view, std::string_view)> m_checkTarget;
};

// A failed copy (kFailed) tells why in *failure, when given.
CopyEnd CopyFileTo(const std::string& from, const std::string& to, CopyTarget target, CCopyFailure* failure = nullptr,
                   const CCopyOptions& options = {});

} // namespace tessival
