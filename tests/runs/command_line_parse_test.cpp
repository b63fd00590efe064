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
// a failure, whatever its counts; each stop keeps a code of its own: the codes the README's table
// gives scripts.
TEST(ExitCodes, EveryStopBoxEndsWithTheCodeScriptsAreGiven) {
    struct {
        UINT box;
        bool installationFound;
        std::size_t copied, missing, failed;
        DWORD code;
    } const cases[] = {
        {IDS_MAP_READ_FAILED, true, 0, 0, 0, 34},
        {IDS_BACKUP_FAILED, true, 0, 0, 0, 50},
        {IDS_BACKUP_FAILED, true, 0, 0, 1, 58},
        {IDS_SWITCH_FAILED, true, 5, 0, 1, 72},
        {IDS_SWITCH_FAILED, true, 5, 2, 1, 73},
        {IDS_RESTORE_FAILED, true, 5, 0, 1, 104},
        {IDS_ORIGINALS_NOT_FOUND, true, 0, 0, 0, 114},
        {IDS_NO_INSTALLATION, false, 0, 0, 0, 18},
        {IDS_RESTORE_DAMAGED, true, 5, 0, 0, 144},
        {IDS_SWITCH_BACKUP_DAMAGED, true, 0, 0, 0, 146},
        {IDS_NO_ROWS, true, 0, 0, 0, 178},
        {IDS_NO_OLD_LOOK, true, 0, 24, 0, 195},
        {IDS_NO_INSTALLED_BITMAPS, true, 0, 24, 0, 195},
        {IDS_NO_OLD_LOOK_IDS, true, 0, 24, 0, 195},
        {IDS_NO_USABLE_OLD_LOOK, true, 0, 24, 0, 195},
    };
    for (const auto& c : cases) {
        CRunOutcome outcome;
        outcome.m_run = RunCode::kSwitch;
        outcome.m_nResult = c.box;
        outcome.m_counts.m_nCopied = c.copied;
        outcome.m_counts.m_nMissing = c.missing;
        outcome.m_counts.m_nFailed = c.failed;
        EXPECT_EQ(ExitCodeOf(outcome, c.installationFound), c.code)
            << "box " << c.box << ", " << c.copied << " copied, " << c.missing << " missing, " << c.failed << " failed";
    }
    // With rows to look for and no installation, none of their bitmaps could be found.
    CRunOutcome noInstallation;
    noInstallation.m_nResult = IDS_NO_INSTALLATION;
    noInstallation.m_nRows = 12;
    EXPECT_EQ(ExitCodeOf(noInstallation, false), 19u);
}

} // namespace
} // namespace tessival::test
