// The program folder on a USB stick: a real FAT32 file system (the image that scripts/test.sh run
// as root mounts and names in TESSIVAL_FAT_FS) is drive R: of the prefix, and keeps last-write
// times to 2 s, so the backup's copies there do not carry their originals' exact times. A first
// switch, /status, a second switch, a restore and /status again: each ends as on NTFS, nothing is
// lost, and neither the second switch nor the restore opens an installed bitmap it does not
// write (a Unix watch of the installed folders sees every open).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"
#include "support/clock.h"

namespace tessival::test {
namespace {

constexpr DWORD kRunLimitMs = 120000;
const std::string kRoot = "R:\\";
const std::string kCase = "R:\\case";

std::string FileSystemOf(const std::string& root) {
    char name[MAX_PATH + 1] = {};
    if (!GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, name, sizeof name)) return {};
    return name;
}

std::uint64_t LastWriteOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The files below the watched folders that were opened while the watch ran (inotifywait on the
// Unix side, line by line into a file), by Windows path relative to the folder: "ICON16\x.bmp".
class COpenWatch {
public:
    COpenWatch(const CToolSetup& s, const std::string& scratch) : m_setup(s) {
        m_strLog = scratch + "\\opens.txt";
        m_strReady = scratch + "\\watch.txt";
        m_strPid = scratch + "\\watch.pid";
        std::string folders;
        for (const int size : {16, 24}) folders += " " + ShellQuote(UnixPathOf(s.InstalledFolder(size)));
        m_bStarted =
            RunUnixShell("stdbuf -oL inotifywait -m -e open --format %w%f" + folders + " > " +
                         ShellQuote(UnixPathOf(m_strLog)) + " 2> " + ShellQuote(UnixPathOf(m_strReady)) +
                         " & echo $! > " + ShellQuote(UnixPathOf(m_strPid))) &&
            WaitUntil([&] { return ReadBytes(m_strReady).value_or("").find("established") != std::string::npos; },
                      10000);
    }
    ~COpenWatch() { Stop(); }
    bool Started() const { return m_bStarted; }
    // Ends the watch and gives what it saw: installed bitmaps by "ICON16\name" (names folded).
    std::set<std::string> Stop() {
        std::set<std::string> opened;
        const std::string pid = ReadBytes(m_strPid).value_or("");
        if (pid.empty()) return opened;
        RunUnixShell("kill " + pid.substr(0, pid.find_first_of("\r\n")));
        DeleteFileA(m_strPid.c_str());
        std::istringstream lines(ReadBytes(m_strLog).value_or(""));
        for (std::string line; std::getline(lines, line);) {
            for (const int size : {16, 24}) {
                const std::string folder = UnixPathOf(m_setup.InstalledFolder(size)) + "/";
                if (line.rfind(folder, 0) == 0 && line.size() > folder.size())
                    opened.insert((size == 16 ? "ICON16\\" : "ICON24\\") + line.substr(folder.size()));
            }
        }
        return opened;
    }

private:
    const CToolSetup& m_setup;
    std::string m_strLog, m_strReady, m_strPid;
    bool m_bStarted = false;
};

class FatTimes : public ::testing::Test {
protected:
    void SetUp() override {
        const char* fat = std::getenv("TESSIVAL_FAT_FS");
        if (!fat || !*fat)
            GTEST_SKIP() << "no FAT32 file system: scripts/test.sh run as root loop-mounts one where the kernel "
                            "has vfat, and names it in TESSIVAL_FAT_FS";
        ASSERT_EQ(FileSystemOf(kRoot), "FAT32") << "drive R: should be the FAT32 image (scripts/test.sh links it)";
        RemoveTree(kCase);
    }
    void TearDown() override { RemoveTree(kCase); }

    DWORD Run(const CToolSetup& s, const char* option) {
        CCommandLineRun run(s.m_strExe, option, s.m_strProgramFolder + "\\..\\output.txt");
        const std::optional<DWORD> code = run.WaitForExit(kRunLimitMs);
        EXPECT_TRUE(code) << option << " did not end within " << kRunLimitMs / 1000 << " s";
        return code.value_or(9999);
    }
};

TEST_F(FatTimes, AProgramFolderOnFat32ReadsNoMoreThanOnNtfs) {
    CSetupOptions options;
    options.programFolderPath = kCase + "\\tool";
    CToolSetup setup(options);
    // The installed bitmaps no row names, and those the switch writes.
    std::set<std::string> untouched, written;
    for (const int s : {0, 1}) {
        const std::string size = s == 0 ? "ICON16\\" : "ICON24\\";
        for (const auto& [name, bytes] : setup.m_originals[s])
            (setup.m_oldLook[s].count(name) ? written : untouched).insert(size + name);
    }
    ASSERT_FALSE(untouched.empty());

    EXPECT_EQ(Run(setup, "/switch"), 0u) << "the first switch";
    ASSERT_TRUE(setup.BackupExists());
    // The rounding is real: some backup copy does not carry its original's time.
    int rounded = 0;
    for (const auto& [name, bytes] : setup.m_originals[0])
        if (!setup.m_oldLook[0].count(name) &&
            LastWriteOf(setup.BackupFolder(16) + "\\" + name) != LastWriteOf(setup.InstalledFolder(16) + "\\" + name))
            ++rounded;
    EXPECT_GT(rounded, 0) << "every backup copy on FAT32 kept its original's exact time";
    EXPECT_EQ(setup.LostOriginals(), std::vector<std::string>{}) << "after the first switch";
    EXPECT_EQ(Run(setup, "/status"), 1u) << "switched";

    {
        COpenWatch watch(setup, setup.Root().Path());
        ASSERT_TRUE(watch.Started()) << "the watch of the installed folders did not start within 10 s";
        EXPECT_EQ(Run(setup, "/switch"), 0u) << "the second switch";
        const std::set<std::string> opened = watch.Stop();
        for (const std::string& name : written)
            EXPECT_TRUE(opened.count(name)) << name << " was written without the watch seeing it opened";
        for (const std::string& name : untouched)
            EXPECT_FALSE(opened.count(name)) << "the second switch read " << name << ", which it does not write";
    }
    // Read only once the watch has stopped: the test's own reads would count.
    EXPECT_EQ(setup.LostOriginals(), std::vector<std::string>{}) << "after the second switch";
    EXPECT_EQ(setup.SwitchedCount().first, setup.SwitchedCount().second);

    {
        COpenWatch watch(setup, setup.Root().Path());
        ASSERT_TRUE(watch.Started()) << "the watch of the installed folders did not start within 10 s";
        EXPECT_EQ(Run(setup, "/restore"), 0u);
        const std::set<std::string> opened = watch.Stop();
        for (const std::string& name : untouched)
            EXPECT_FALSE(opened.count(name)) << "the restore read " << name << ", an original it does not write";
    }
    EXPECT_EQ(setup.LostOriginals(), std::vector<std::string>{}) << "after the restore";
    EXPECT_EQ(setup.NotRestored(), std::vector<std::string>{});
    EXPECT_EQ(Run(setup, "/status"), 2u) << "restored, the backup kept";
}

} // namespace
} // namespace tessival::test
