// The copy threads: loops of copies on a few threads kept for the whole run, and the lines those
// copies report, put back in the order one thread would have made them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tessival {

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

// Lines from the copy threads, each with the index of its row or file; they go into a list in
// that order, as one thread would have added them. The lines of one index keep the order they came in.
class CIndexedLines {
public:
    void Add(std::size_t index, std::string line);
    bool Empty() const { return m_lines.empty(); }
    // Appends the lines to lines in index order and forgets them.
    void MoveTo(std::vector<std::string>& lines);

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::size_t, std::string>> m_lines;
};

} // namespace tessival
