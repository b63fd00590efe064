// The real program on a generated installation of a few hundred bitmaps per size, driven through
// its window, with what the reliability tests need around it: snapshots of the originals, the
// check that none is lost, hashed listings of a whole drive, and Unix commands for the surroundings
// that Windows calls cannot make (permissions, drive letters).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "support/layout.h"
#include "support/registry_fixture.h"
#include "support/test_folder.h"
#include "support/wine_paths.h"

namespace tessival::test {

// ---- tables of cases ----

// Failures recorded so far in the running test; a case failed when the count grew while it ran.
int FailuresSoFar();
// False when the environment variable is set and the case's name does not contain its value:
// a developer narrows a long table to the cases at hand.
bool CaseChosen(const char* variable, const char* caseName);

// Plain files of a folder: name -> bytes.
using CFolderBytes = std::map<std::string, std::string>;
CFolderBytes ReadFolder(const std::string& folder);
// The same of a backup folder, without the list of its files that the backup keeps there.
CFolderBytes ReadBackupFolder(const std::string& folder);

struct CSetupOptions {
    int rows = 12;          // map rows; row i maps old ID 1000+i to new ID 2000+i (padded 02000+i)
    int extraInstalled = 3; // installed bitmaps that no row names
    int missingEvery = 0;   // every n-th row has no old-look bitmap (0: none)
    // Folders below the test folder; either may hold double-byte names.
    std::string programFolderName = "tool";
    std::string drawingFolderName = "Morvane\\Drawing";
    // Whole paths that take the place of the two names, for folders on another drive.
    std::string programFolderPath;
    std::string drawingFolderPath;
};

// A program folder holding Tessival.exe, the map and the old-look bitmaps, an installation
// with its bitmaps and registry values, and the originals as they were written.
class CToolSetup {
public:
    explicit CToolSetup(const CSetupOptions& options = {});
    ~CToolSetup();

    std::string m_strProgramFolder; // no trailing separator
    std::string m_strDrawingFolder;
    std::string m_strVersion = "5.0";
    std::string m_strExe;
    CFolderBytes m_originals[2]; // [0] ICON16, [1] ICON24
    CFolderBytes m_oldLook[2];   // by installed name: the old-look bitmap the map puts there

    std::string OldLookFolder(int size) const;
    std::string InstalledFolder(int size) const;
    std::string BackupFolder(int size) const;
    std::string Log() const { return m_strProgramFolder + "\\Tessival.log"; }
    std::string Table() const { return m_strProgramFolder + "\\IconTable.html"; }
    std::string Map() const { return m_strProgramFolder + "\\IconIDMap.csv"; }
    CTestFolder& Root() { return m_root; }
    CInstallRegistry& Registry() { return m_registry; }

    // Both backup folders are there, the test BackupExists makes.
    bool BackupExists() const;
    // Originals that are neither installed nor in a backup that counts, as "ICON16\name".
    std::vector<std::string> LostOriginals() const;
    // Installed bitmaps that differ from their originals, as "ICON16\name".
    std::vector<std::string> NotRestored() const;
    // Installed bitmaps that the map switches and that show the old look, of all it switches.
    std::pair<int, int> SwitchedCount() const;
    // Removes both backup folders and what an interrupted backup left beside them.
    void RemoveBackup() const;

private:
    CTestFolder m_root{"rel"};
    CInstallRegistry m_registry;
};

// The running program and the steps a user takes with it.
class CTool {
public:
    explicit CTool(const CToolSetup& setup);
    // The program copied elsewhere, as a user moves or upgrades it.
    explicit CTool(const std::string& exe);
    CProgramRun& Run() { return *m_run; }
    HWND Dialog() const { return m_run->Dialog(); }
    bool Started() const { return m_run->Dialog() != nullptr; }

    // Clicks a button, answers the box the run ends with (No to the question, OK otherwise),
    // waits until the buttons are back, and returns the box's text (empty when none came).
    std::string RunToEnd(int buttonId, DWORD timeoutMs = 120000);
    // Ends the program the way a user does; true when it ended with code 0.
    bool Close();
    // TerminateProcess, as a crash or a power cut would end it.
    void Kill();

private:
    std::unique_ptr<CProgramRun> m_run;
};

// The program started with arguments, as a script starts it, with CreateProcess.
class CCommandLineRun {
public:
    CCommandLineRun(const std::string& exePath, const std::string& arguments);
    // With its standard output (and error) redirected into the file outputPath, created anew, as
    // a deployment tool or "> file" redirects it.
    CCommandLineRun(const std::string& exePath, const std::string& arguments, const std::string& outputPath);
    // Ends the program if it still runs, so a failed test leaves nothing behind.
    ~CCommandLineRun();
    CCommandLineRun(const CCommandLineRun&) = delete;
    CCommandLineRun& operator=(const CCommandLineRun&) = delete;

    // The visible windows of the program's threads, as "class: text".
    std::vector<std::string> VisibleWindows() const;
    // Waits for the end, looking at the program's windows all the while; every visible window
    // seen goes into seen. The exit code, or nothing when it still runs after timeoutMs.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs, std::vector<std::string>* seen = nullptr) const;
    // A visible message box of the program with caption 105, once it shows; NULL when none came.
    HWND WaitForBox(DWORD timeoutMs = 30000) const;
    bool IsRunning() const { return WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT; }
    DWORD ProcessId() const { return m_nProcessId; }
    // TerminateProcess, as a crash or a power cut would end it.
    void Kill() const;

private:
    CUniqueHandle m_process;
    DWORD m_nProcessId = 0;
};

// Every plain file below folder, by path relative to it after prefix, with its bytes; each
// folder too, as its path and a backslash, with no bytes.
void ReadTree(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& out);
// Every key and value below key of root in the 32-bit view, as "subkey\\name" -> type and bytes;
// empty when the key is not there.
std::map<std::string, std::string> RegistryTree(HKEY root, const std::string& key);

// Everything a run that must change nothing leaves as it was: the program folder (the log, KELO2
// and the map included), the installation, the tool's registry record and the installation's keys.
struct CSeat {
    std::map<std::string, std::string> program, installed, record, install;
    bool operator==(const CSeat&) const = default;
};
CSeat SeatOf(const CToolSetup& s);

// The lines of a CR LF text, the last one with or without its line end.
std::vector<std::string> Lines(const std::string& text);

// ---- the stamp of a command-line run's lines ----

// A line "[/option] TIME COMPUTER rest" without its stamp: "[/option] rest". TIME must be the
// local time in ISO 8601 with the offset this computer's time zone has now, within two minutes of
// now, and COMPUTER this computer's name; otherwise *problem says what is wrong (empty when all
// is well) and the line is given back as it is.
std::string WithoutStamp(const std::string& line, std::string* problem);

// ---- drives of the prefix ----

// Makes drive letter (a lower-case letter) of the test prefix show unixPath, as Wine keeps drives:
// a link in dosdevices. False when the link could not be made or the drive does not answer.
bool MapDrive(char letter, const std::string& unixPath);
void UnmapDrive(char letter);

// ---- listings of whole trees ----

struct CFileEntry {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    bool operator==(const CFileEntry&) const = default;
};
// Every plain file below root (a folder with a trailing separator, such as "C:\\"): path -> size and
// content hash. Reparse points (Wine's links out of the prefix) are not entered.
std::map<std::string, CFileEntry> HashTree(const std::string& root);

} // namespace tessival::test
