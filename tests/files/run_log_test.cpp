// The run log: written only when there are lines, byte-exact with CR LF, silent when it cannot be.
#include <gtest/gtest.h>

#include <windows.h>

#include "win/handles.h"
#include "files/run_log.h"
#include "files/work_context.h"
#include "support/counting_progress.h"
#include "support/hold_open.h"
#include "support/test_folder.h"

namespace tessival {
namespace {

using test::ReadBytes;
using test::WriteBytes;

class RunLog : public ::testing::Test {
protected:
    test::CTestFolder m_root{"log"};
    test::CCountingProgress m_progress;
    // Built from the folder and the progress above, so it must stay declared after both.
    CWorkContext m_work{m_root.Dir(), m_progress};
    std::string m_log = m_root / "Tessival.log";
    const std::string m_older = "older log\r\nwith two lines\r\n";
};

TEST_F(RunLog, NoLinesLeaveTheFileAlone) {
    WriteRunLog(m_work);
    // ReadBytes gives an empty optional when there is no file; a log created with no content would
    // still hold a value and fail here.
    EXPECT_FALSE(ReadBytes(m_log)) << "no log is created";
    WriteBytes(m_log, m_older);
    WriteRunLog(m_work);
    EXPECT_EQ(ReadBytes(m_log), m_older);
}

TEST_F(RunLog, LinesEndInCrLfAndReplaceTheOldLog) {
    // The old log is 65 bytes and the new one 42, so a write that did not truncate would leave a
    // tail of the old text.
    WriteBytes(m_log, m_older + "and a third, longer than the new log\r\n");
    m_work.AddRunLine("円 : C:\\K\\ICON16\\101.bmp\x83\x74");
    m_work.AddRunLine("C:\\a -> C:\\b");
    WriteRunLog(m_work);
    EXPECT_EQ(ReadBytes(m_log), "\x89\x7E : C:\\K\\ICON16\\101.bmp\x83\x74\r\nC:\\a -> C:\\b\r\n");
}

TEST_F(RunLog, UnwritableLogIsKeptSilently) {
    WriteBytes(m_log, m_older);
    m_work.AddRunLine("new line");
    {
        // The inner block closes this handle before the log is read back and before the read-only
        // case, which must fail on the attribute alone.
        const CUniqueFile held = test::HoldOpen(m_log);
        ASSERT_TRUE(held);
        WriteRunLog(m_work);
    }
    EXPECT_EQ(ReadBytes(m_log), m_older) << "held open elsewhere";

    SetFileAttributesA(m_log.c_str(), FILE_ATTRIBUTE_READONLY);
    WriteRunLog(m_work);
    EXPECT_EQ(ReadBytes(m_log), m_older) << "read-only";
    // One line after two failed writes: writing neither clears the list nor adds a line about its
    // own failure.
    EXPECT_EQ(m_work.m_runLines, std::vector<std::string>{"new line"}) << "the lines stay for the caller";
}

} // namespace
} // namespace tessival
