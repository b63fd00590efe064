// The dialog's side of a run over a CRunFixture: the work context, a recording view and the
// runner, and a file held open by "another program".
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "files/work_context.h"
#include "recording_view.h"
#include "runs/runs.h"
#include "run_fixture.h"
#include "support/test_folder.h"

namespace tessival::test {

// A file held open with no sharing, as another program would: copies over it fail.
class CHeldFile {
public:
    explicit CHeldFile(const std::string& path)
        : m_hFile(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {
        EXPECT_NE(m_hFile, INVALID_HANDLE_VALUE) << path;
    }
    ~CHeldFile() { Release(); }
    void Release() {
        if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_hFile;
};

// The dialog's side of a run: the work context, the view and the runner, as after start-up.
struct CSession {
    explicit CSession(const CRunFixture& fx) : work(fx.ProgramDir(), view), runner(work, view) { work.LocateSets(); }
    // The worker's exit code, or 999 when the click started no run.
    DWORD Click(void (CRunner::*handler)()) {
        view.Clear();
        (runner.*handler)();
        if (!runner.IsRunActive()) return 999;
        return runner.WaitForWorker();
    }
    DWORD Switch() { return Click(&CRunner::OnSwitchClicked); }
    DWORD Restore() { return Click(&CRunner::OnRestoreClicked); }
    std::string Log() const { return test::ReadBytes(work.m_strProgramFolder + "Tessival.log").value_or("<none>"); }

    CRecordingView view;
    CWorkContext work;
    CRunner runner;
};

} // namespace tessival::test
