// The single-file copy at the disk's floor: an existing target is overwritten in place, a new one
// is created by CopyFileA. Either way the copy ends as CopyFileA ends it: the source's bytes with
// no tail, the source's last-write time and attributes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

CopyEnd CopyFileTo(const std::string& from, const std::string& to, CopyTarget target);

// True when folder (ending in a separator) holds at least one plain file. A copy into a folder without any creates every
// file, and need not ask for each whether it is there: under Wine a name that is not there costs
// a search of the whole folder.
bool HoldsPlainFile(const std::string& folder);

// The copies of a run go out on this many threads. Under Wine two overlap one copy's waits for
// the server with another's, and more win nothing: the server is one thread. On Windows, with
// no server in between, more would scale further.
inline constexpr unsigned kCopyThreads = 2;

// Helpers for loops of copies, started at first use and kept until their owner ends: a thread
// started for each loop would be new to Wine's heap in the middle of a run, and its first
// allocations grew the working set by 1.4 MB each time.
class CCopyThreads {
public:
    CCopyThreads() = default;
    ~CCopyThreads();
    CCopyThreads(const CCopyThreads&) = delete;
    CCopyThreads& operator=(const CCopyThreads&) = delete;

    // Calls copy(i) once for each i below count, on up to threads threads (the caller's among
    // them), taking the indexes in order. An exception from a call ends the loop and reaches
    // the caller. One loop at a time.
    void ForEach(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& copy);

private:
    void Help(unsigned helper);
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_helpers;
    const std::function<void(std::size_t)>* m_pCopy = nullptr;
    std::size_t m_nCount = 0;
    std::atomic<std::size_t> m_nNext{0};
    std::atomic<bool> m_bStop{false};
    unsigned m_nLoop = 0;   // counts the loops, so a helper sees each once
    unsigned m_nWanted = 0; // helpers the current loop uses
    unsigned m_nBusy = 0;   // helpers still in it
    bool m_bQuit = false;
    std::exception_ptr m_error;
};

} // namespace tessival
