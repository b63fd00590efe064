// The copy threads and the lines of their copies.
#include "win/copy_threads.h"

#include <algorithm>
#include <system_error>

namespace tessival {

CCopyThreads::~CCopyThreads() {
    {
        // The flag changes under the mutex so that a helper can't test its wait condition, miss
        // the notify and then sleep through the join below.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers) helper.join();
}

void CCopyThreads::ForEach(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& copy) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The caller counts as one of the threads: 2 asks for one helper, 0 or 1 for none, and the
        // caller then does the whole loop itself.
        const unsigned helpers = threads > 1 ? threads - 1 : 0;
        while (m_helpers.size() < helpers) {
            try {
                // The number is taken before the vector grows, so the first helper is 0. A new
                // helper blocks on the mutex held here until the loop is set up.
                m_helpers.emplace_back([this, k = static_cast<unsigned>(m_helpers.size())] { Help(k); });
            } catch (const std::system_error&) {
                break; // no thread to be had: the ones there do the copies
            }
        }
        m_pCopy = &copy;
        m_nCount = count;
        m_nNext = 0;
        m_bStop = false;
        m_error = nullptr;
        // Helpers outlive their loop: with 3 kept and threads = 2, this gives min(1, 3) = 1, and
        // helpers 1 and 2 go back to sleep.
        m_nWanted = std::min<unsigned>(helpers, static_cast<unsigned>(m_helpers.size()));
        m_nBusy = m_nWanted;
        ++m_nLoop;
    }
    m_wake.notify_all();
    Work();
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The helpers call through a pointer to the caller's function, so no return, not even for
        // an exception, before the last has left Work.
        m_done.wait(lock, [this] { return m_nBusy == 0; });
        m_pCopy = nullptr;
        error = std::exchange(m_error, nullptr);
    }
    if (error) std::rethrow_exception(error);
}

void CCopyThreads::Help(unsigned helper) {
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_bQuit || m_nLoop != seen; });
        if (m_bQuit) return;
        seen = m_nLoop;
        if (helper >= m_nWanted) continue;
        lock.unlock();
        Work();
        lock.lock();
        if (--m_nBusy == 0) m_done.notify_all();
    }
}

void CCopyThreads::Work() {
    try {
        // The atomic increment hands each index to one thread. After a stop, calls already running
        // finish, but later indexes are dropped.
        for (std::size_t i; !m_bStop && (i = m_nNext++) < m_nCount;) (*m_pCopy)(i);
    } catch (...) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_error) m_error = std::current_exception();
        m_bStop = true;
    }
}

void CIndexedLines::Add(std::size_t index, std::string line) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.emplace_back(index, std::move(line));
}

void CIndexedLines::MoveTo(std::vector<std::string>& lines) {
    // Takes no lock, so the copies must be over. Entries (2,a), (0,b), (2,c) come out as b, a, c:
    // stability keeps a before c.
    std::stable_sort(m_lines.begin(), m_lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : m_lines) lines.push_back(std::move(entry.second));
    m_lines.clear();
}

} // namespace tessival
