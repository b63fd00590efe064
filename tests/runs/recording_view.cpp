// The recording view of the run tests.
#include "recording_view.h"

#include "resource.h"
#include "runs/messages.h"

namespace tessival::test {

// Takes no lock itself: each caller already holds m_mutex, and locking a std::mutex twice on one
// thread is undefined, typically a deadlock.
void CRecordingView::Record(std::string event) {
    m_events.push_back(std::move(event));
}

std::vector<std::string> CRecordingView::Events() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so a test can read it while the worker goes on
    // appending.
    return m_events;
}

std::vector<std::string> CRecordingView::Story() const {
    std::vector<std::string> story;
    for (const auto& e : Events())
        if (e.rfind("status", 0) == 0 || e.rfind("box", 0) == 0) story.push_back(e);
    return story;
}

std::uint32_t CRecordingView::Ticks() const {
    std::lock_guard lock(m_mutex);
    return m_nTicks;
}

std::uint32_t CRecordingView::LastRange() const {
    std::lock_guard lock(m_mutex);
    return m_nRange;
}

bool CRecordingView::ButtonEnabled(int id) const {
    std::lock_guard lock(m_mutex);
    // Any id other than the switch button's reads as the restore button.
    return id == IDC_SWITCH_BUTTON ? m_bSwitchEnabled : m_bRestoreEnabled;
}

void CRecordingView::Clear() {
    std::lock_guard lock(m_mutex);
    // Scripted answers stay too, so a test may call Answer before a click that clears the events.
    m_events.clear();
}

void CRecordingView::Answer(std::deque<int> answers) {
    std::lock_guard lock(m_mutex);
    m_answers = std::move(answers);
}

void CRecordingView::OnRunStarted() {
    std::lock_guard lock(m_mutex);
    // Both go off before the run's boxes, which is why those read "buttons 00".
    m_bSwitchEnabled = m_bRestoreEnabled = false;
    Record("run started");
}

void CRecordingView::SetStatus(UINT id) {
    std::lock_guard lock(m_mutex);
    // A text the catalogue does not hold would show as an empty line: record it as such.
    Record("status " + (id == 0                ? std::string("empty")
                        : LoadText(id).empty() ? "missing " + std::to_string(id)
                                               : std::to_string(id)));
}

void CRecordingView::OnRunEnded(bool backupExists) {
    std::lock_guard lock(m_mutex);
    m_bSwitchEnabled = true;
    m_bRestoreEnabled = backupExists;
    Record(std::string("run ended, backup ") + (backupExists ? "1" : "0"));
}

int CRecordingView::ShowMessage(UINT id, UINT style) {
    return RecordBox(std::to_string(id), id, style);
}

int CRecordingView::ShowMessageText(const std::string& text, UINT style) {
    // A box whose text starts with a catalogue text is recorded by that text's ID, with the lines
    // after it; the longest such text names it (119 starts with 109's text).
    UINT best = 0;
    // Starting at 0 with a strict comparison means a text that loads empty can never match, and
    // the order of the list does not matter.
    std::size_t bestLength = 0;
    for (UINT id : {IDS_MAP_READ_FAILED, IDS_SWITCH_DONE_ASK_TABLE, IDS_BACKUP_FAILED, IDS_SWITCH_FAILED,
                    IDS_RESTORE_FAILED, IDS_RESTORE_DAMAGED, IDS_SWITCH_BACKUP_DAMAGED}) {
        const std::string known = LoadText(id);
        // The known text must be followed by a newline or the end, so a text that merely continues
        // the same line is not taken for it.
        if (known.size() > bestLength && text.compare(0, known.size(), known) == 0 &&
            (text.size() == known.size() || text[known.size()] == '\n')) {
            best = id;
            bestLength = known.size();
        }
    }
    if (best == 0) return RecordBox("'" + text + "'", 0, style);
    // The + 1 skips the newline after the known text. With nothing after it, substr would start
    // past the end and throw, hence the separate empty case.
    return RecordBox(std::to_string(best), best, style,
                     text.size() == bestLength ? std::string() : " + " + text.substr(bestLength + 1));
}

int CRecordingView::RecordBox(const std::string& what, UINT id, UINT style, const std::string& rest) {
    // Style 36 contains MB_YESNO (4), so it defaults to IDNO; 16 and 64 do not, so they give IDOK.
    int answer = (style & MB_YESNO) ? IDNO : IDOK;
    {
        std::lock_guard lock(m_mutex);
        Record("box " + what + " " + std::to_string(style) + " buttons " + (m_bSwitchEnabled ? "1" : "0") +
               (m_bRestoreEnabled ? "1" : "0") + rest);
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
    }
    // Runs after the lock is released: the callback may block in a gate while the test thread
    // reads this view.
    if (m_onBox) m_onBox(id);
    return answer;
}

void CRecordingView::SetRange(std::uint32_t upper) {
    std::lock_guard lock(m_mutex);
    m_nRange = upper;
    Record("range " + std::to_string(upper));
}

void CRecordingView::SetPos(std::uint32_t pos) {
    std::lock_guard lock(m_mutex);
    m_nPos = pos;
    Record("pos " + std::to_string(pos));
}

// Leaves no event, so progress shows only in the count, which adds up over phases: 7 backed up and
// 5 switched give 12.
void CRecordingView::Tick() {
    std::lock_guard lock(m_mutex);
    ++m_nTicks;
    ++m_nPos;
}

bool CGate::WaitUntilReached(DWORD ms) {
    std::unique_lock lock(m_mutex);
    if (m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_bReached; })) return true;
    m_bOpen = true;
    m_cv.notify_all();
    return false;
}

void CGate::Pass() {
    std::unique_lock lock(m_mutex);
    m_bReached = true;
    m_cv.notify_all();
    // Waiting releases the mutex, which lets WaitUntilReached and Open get in.
    m_cv.wait(lock, [&] { return m_bOpen; });
}

void CGate::Open() {
    std::lock_guard lock(m_mutex);
    // Never reset: once open, later calls to Pass go straight through.
    m_bOpen = true;
    m_cv.notify_all();
}

} // namespace tessival::test
