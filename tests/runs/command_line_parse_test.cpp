// The command line as the program reads it: the program's name skipped, then one option; and the
// exit code every stop box of a run comes to.
#include <gtest/gtest.h>

#include <string>

#include "runs/command_line.h"
#include "runs/exit_codes.h"
#include "runs/messages.h"

namespace tessival::test {
namespace {

TEST(CommandLineParse, ProgramNameIsSkippedQuotedOrNot) {
    struct {
        const char* commandLine;
        const char* arguments;
    } const cases[] = {
        {"\"C:\\Program Files\\ツール\\Tessival.exe\" /switch", " /switch"},
        {"\"C:\\a b\\Tessival.exe\"/restore", "/restore"},
        {"C:\\Tools\\Tessival.exe  -?", "  -?"},
        {"Tessival.exe", ""},
        {"\"C:\\unclosed /switch", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(ArgumentsOf(c.commandLine)), c.arguments) << c.commandLine;
}

TEST(CommandLineParse, OneOptionCaseInsensitiveWithSlashOrDash) {
    using R = CommandLineRequest;
    struct {
        const char* arguments;
        R request;
    } const cases[] = {
        {"", R::kDialog},
        {"   \t", R::kDialog},
        {"/switch", R::kSwitch},
        {"-SWITCH", R::kSwitch},
        {" /Switch ", R::kSwitch},
        {"\"/switch\"", R::kSwitch},
        {"/restore", R::kRestore},
        {"-ReStOrE", R::kRestore},
        {"/?", R::kHelp},
        {"-?", R::kHelp},
        {"/status", R::kStatus},
        {"-Verify", R::kVerify},
        {"/CATALOG", R::kCatalog},
        {"/status /verify", R::kUnknown},
        {"switch", R::kUnknown},
        {"/switc", R::kUnknown},
        {"/switchx", R::kUnknown},
        {"//switch", R::kUnknown},
        {"/switch /restore", R::kUnknown},
        {"/switch /switch", R::kUnknown},
        {"/", R::kUnknown},
        {"/h", R::kUnknown},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCommandLine(c.arguments), c.request) << "[" << c.arguments << "]";
}

// A script that takes below 8 for success must see every run the dialog ends with a stop box as
// a failure, whatever its counts; each stop keeps a code of its own.
TEST(ExitCodes, EveryStopBoxEndsAtEightOrMoreWithItsOwnStop) {
    const UINT stops[] = {IDS_MAP_READ_FAILED,      IDS_BACKUP_FAILED,        IDS_SWITCH_FAILED,
                          IDS_RESTORE_FAILED,       IDS_ORIGINALS_NOT_FOUND,  IDS_NO_ROWS,
                          IDS_NO_OLD_LOOK,          IDS_NO_INSTALLATION,      IDS_RESTORE_DAMAGED,
                          IDS_NO_INSTALLED_BITMAPS, IDS_SWITCH_BACKUP_DAMAGED};
    for (const UINT id : stops) {
        for (const std::size_t copied : {0u, 5u}) {
            CRunOutcome outcome;
            outcome.m_run = RunCode::kSwitch;
            outcome.m_nResult = id;
            outcome.m_counts.m_nCopied = copied;
            const DWORD code = ExitCodeOf(outcome, true);
            EXPECT_GE(code, 8u) << "box " << id << ", " << copied << " copied";
            EXPECT_NE(code & kExitStopMask, kExitOtherStop) << "box " << id << " has no row of its own";
        }
    }
    CRunOutcome noRows, noOldLook;
    noRows.m_nResult = IDS_NO_ROWS;
    noOldLook.m_nResult = IDS_NO_OLD_LOOK;
    noOldLook.m_counts.m_nMissing = 24;
    EXPECT_EQ(ExitCodeOf(noRows, true), 178u);
    EXPECT_EQ(ExitCodeOf(noOldLook, true), 195u);
}

} // namespace
} // namespace tessival::test
