// The command line as the program reads it: the program's name skipped, then one option.
#include <gtest/gtest.h>

#include <string>

#include "runs/command_line.h"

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

} // namespace
} // namespace tessival::test
