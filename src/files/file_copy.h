// The single-file copy at the disk's floor: an existing target is overwritten in place, a new one
// is created by CopyFileA. Either way the copy ends as CopyFileA ends it: the source's bytes with
// no tail, the source's last-write time and attributes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tessival {

// What a copy may do with its target.
enum class CopyTarget {
    kExisting,      // overwrite it; a missing target is a failed copy and is not created
    kExistingOrNew, // overwrite it, or create it when it is missing
    kNew,           // create it: the caller knows it is not there (a new folder)
};

bool CopyFileTo(const std::string& from, const std::string& to, CopyTarget target);

// True when folder (ending in a separator) holds at least one plain file. A copy into a folder without any creates every
// file, and need not ask for each whether it is there: under Wine a name that is not there costs
// a search of the whole folder.
bool HoldsPlainFile(const std::string& folder);

// The copies of a run go out on this many threads. Under Wine two overlap one copy's waits for
// the server with another's, and more win nothing: the server is one thread. On Windows, with
// no server in between, more would scale further.
inline constexpr unsigned kCopyThreads = 2;

// Calls copy(i) once for each i below count, on up to threads threads (this one among them),
// taking the indexes in order. An exception from a call ends the loop and reaches the caller.
void ForEachCopy(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& copy);

} // namespace tessival
