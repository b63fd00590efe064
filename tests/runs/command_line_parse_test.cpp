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
        {"", R::Dialog},
        {"   \t", R::Dialog},
        {"/switch", R::Switch},
        {"-SWITCH", R::Switch},
        {" /Switch ", R::Switch},
        {"\"/switch\"", R::Switch},
        {"/restore", R::Restore},
        {"-ReStOrE", R::Restore},
        {"/?", R::Help},
        {"-?", R::Help},
        {"switch", R::Unknown},
        {"/switc", R::Unknown},
        {"/switchx", R::Unknown},
        {"//switch", R::Unknown},
        {"/switch /restore", R::Unknown},
        {"/switch /switch", R::Unknown},
        {"/", R::Unknown},
        {"/h", R::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCommandLine(c.arguments), c.request) << "[" << c.arguments << "]";
}

} // namespace
} // namespace tessival::test
