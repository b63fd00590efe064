// A view that records what a run shows, in order, and answers message boxes from a script.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runs/run_view.h"

namespace tessival::test {

class CRecordingView : public IRunView, public IProgressIndicator {
public:
    // Events read "run started", "status 110" (or "status empty"), "range 80", "pos 0",
    // "box 119 36 buttons 00" (the style, then the two buttons' states while the box is up),
    // "run ended, backup 1".
    std::vector<std::string> Events() const;
    // Only the status and box events: the story a user reads.
    std::vector<std::string> Story() const;
    std::uint32_t Ticks() const;
    std::uint32_t LastRange() const;
    bool ButtonEnabled(int id) const;
    // Forgets the events so far (button states and the tick count stay).
    void Clear();

    // Answers for the next boxes, in order; a box with no scripted answer gets IDOK (or IDNO for
    // a Yes/No box).
    void Answer(std::deque<int> answers);
    // Called on the run's thread while a box is up, before it is answered.
    std::function<void(UINT id)> m_onBox;

    void OnRunStarted() override;
    void SetStatus(UINT id) override;
    IProgressIndicator& Progress() override { return *this; }
    int ShowMessage(UINT id, UINT style) override;
    void OnRunEnded(bool backupExists) override;
    // Recorded as "box 118 16 buttons 10 + <the lines after text 118>" when it starts with a
    // text of the table, otherwise with the whole text in quotes.
    int ShowMessageText(const std::string& text, UINT style) override;
    void SetRange(std::uint32_t upper) override;
    void SetPos(std::uint32_t pos) override;
    void Tick() override;

private:
    void Record(std::string event);
    int RecordBox(const std::string& what, UINT id, UINT style, const std::string& rest = {});

    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::deque<int> m_answers;
    std::uint32_t m_nTicks = 0;
    std::uint32_t m_nPos = 0;
    std::uint32_t m_nRange = 0;
    bool m_bSwitchEnabled = true;
    bool m_bRestoreEnabled = false;
};

// A gate that holds a thread until the test opens it.
class CGate {
public:
    // False when the held thread has not come within ms; the gate is then opened, so that a
    // thread that comes later passes at once and the test's end does not wait for it.
    bool WaitUntilReached(DWORD ms);
    void Pass(); // called by the held thread: marks it reached, then waits to be opened
    void Open();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bReached = false;
    bool m_bOpen = false;
};

} // namespace tessival::test
