// The single-file copy at the disk's floor: an existing target is overwritten in place, a new one
// is created by CopyFileA. Either way the copy ends as CopyFileA ends it: the source's bytes with
// no tail, the source's last-write time and attributes.
#pragma once

#include <windows.h>

#include <string>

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
// that vanished as a failed copy.
enum class CopyEnd { kCopied, kFailed, kSourceMissing, kTargetMissing };

// Why a copy failed: the Windows error, and the file it was met on (the source or the target).
struct CCopyFailure {
    DWORD m_nError = ERROR_SUCCESS;
    std::string m_strPath;
};

// A failed copy (kFailed) tells why in *failure, when given.
CopyEnd CopyFileTo(const std::string& from, const std::string& to, CopyTarget target, CCopyFailure* failure = nullptr);

} // namespace tessival
