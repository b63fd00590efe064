// The Tessival.exe of the package, unpacked by tests/e2e/package_test.sh into a fresh folder of the
// prefix (TESSIVAL_PACKAGE_FOLDER), started there on a demo installation as a user would start it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "e2e/fixture.h"
#include "resource.h"
#include "support/registry_fixture.h"
#include "support/test_folder.h"
#include "win/handles.h"

namespace tessival::test {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "1.2.0" as the version block spells it, always in four parts: "1, 2, 0, 0".
std::string WithCommas(std::string dotted) {
    std::string out;
    int parts = 1;
    for (char c : dotted) {
        if (c == '.') ++parts;
        out += c == '.' ? std::string(", ") : std::string(1, c);
    }
    for (; parts < 4; ++parts) out += ", 0";
    return out;
}

TEST(Package, UnpackedToolStartsOnADemoInstallationWithAnEmptyStatusLine) {
    const std::string folder = Env("TESSIVAL_PACKAGE_FOLDER");
    const std::string version = Env("TESSIVAL_PACKAGE_VERSION");
    ASSERT_FALSE(folder.empty()) << "run by tests/e2e/package_test.sh, which names the unpacked folder";
    const std::string exe = folder + "\\Tessival.exe";
    const std::string mapPath = folder + "\\IconIDMap.csv";
    const std::optional<std::string> mapTemplate = ReadBytes(mapPath);
    ASSERT_TRUE(mapTemplate) << mapPath;

    // The packaged program carries the version its zip is named for.
    DWORD handle = 0;
    std::vector<char> block(GetFileVersionInfoSizeA(exe.c_str(), &handle));
    ASSERT_FALSE(block.empty()) << "no version block in " << exe;
    ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
    char* fileVersion = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\041104b0\\FileVersion",
                               reinterpret_cast<void**>(&fileVersion), &length));
    EXPECT_EQ(std::string(fileVersion), WithCommas(version));

    // The demo's bitmaps and registry values around the unpacked files; the map stays the
    // package's template, as a user starts with it.
    CInstallation install;
    install.programFolder = folder;
    install.drawingFolder = folder.substr(0, folder.rfind('\\')) + "\\Drawing";
    install.rows = DemoRows();
    install.WriteFiles();
    WriteBytes(mapPath, *mapTemplate);
    CInstallRegistry registry;
    registry.Install(install.drawingFolder);

    CProgramRun run(exe);
    ASSERT_NE(run.WaitForDialog(30000), nullptr) << "the packaged Tessival.exe showed no dialog within 30 s";
    EXPECT_EQ(run.StatusText(), "");
    EXPECT_TRUE(run.IsEnabled(IDC_SWITCH_BUTTON));
    EXPECT_FALSE(run.IsEnabled(IDC_RESTORE_BUTTON)) << "no backup exists yet";
    EXPECT_TRUE(GetFileAttributesA((folder + "\\KELO2").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    PostMessageA(run.Dialog(), WM_CLOSE, 0, 0);
    EXPECT_EQ(run.WaitForExit(15000), std::optional<DWORD>(0)) << "the tool did not end within 15 s of WM_CLOSE";
}

// The unpacked Tessival.com, as "Tessival /status" from a script whose output is a file: it waits
// for the unpacked program, passes its report on, and ends with the program's code.
TEST(Package, UnpackedCompanionRunsTheProgramAndEndsWithItsCode) {
    const std::string folder = Env("TESSIVAL_PACKAGE_FOLDER");
    ASSERT_FALSE(folder.empty()) << "run by tests/e2e/package_test.sh, which names the unpacked folder";
    CInstallation install;
    install.programFolder = folder;
    install.drawingFolder = folder.substr(0, folder.rfind('\\')) + "\\Drawing";
    install.rows = DemoRows();
    install.WriteFiles();
    CInstallRegistry registry;
    registry.Install(install.drawingFolder);

    const std::string output = folder + "\\..\\companion-output.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const CUniqueFile file(CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << output;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = file.get();
    std::string commandLine = "\"" + folder + "\\Tessival.com\" /status";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                               folder.c_str(), &startup, &process))
        << commandLine;
    CloseHandle(process.hThread);
    const CUniqueHandle companion(process.hProcess);
    ASSERT_EQ(WaitForSingleObject(companion.get(), 60000), WAIT_OBJECT_0) << "Tessival.com did not end within 60 s";
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(companion.get(), &code));
    // A seat never switched: code 0, the same in the report's last line.
    EXPECT_EQ(code, 0u);
    const std::string said = ReadBytes(output).value_or("");
    EXPECT_NE(said.find("\r\ncode=0 state=notswitched "), std::string::npos) << said;
}

} // namespace
} // namespace tessival::test
