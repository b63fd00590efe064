// Makes the shell's "open" of a file type run a recorder in the test prefix, so that a test can
// see what the shell was asked to open, through the real ShellExecute.
//
//     CShellAssociation shell;                        // ".html" now opens with the recorder
//     writer.OpenTable();                             // or anything that calls ShellExecute
//     std::vector<std::string> paths = shell.WaitForReceived(1);
//     EXPECT_EQ(paths, std::vector<std::string>{writer.m_strPath});
//
// The association is registered in HKEY_CLASSES_ROOT (Wine 8's shell does not look at
// HKEY_CURRENT_USER\Software\Classes) and removed again when the object ends; an earlier
// default value of the extension key is put back. There is one
// association per prefix, so every test program that uses this helper declares
// LOCKS shell in tessival_add_test.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/test_folder.h"

namespace tessival::test {

class CShellAssociation {
public:
    explicit CShellAssociation(const std::string& extension = ".html");
    ~CShellAssociation();
    CShellAssociation(const CShellAssociation&) = delete;
    CShellAssociation& operator=(const CShellAssociation&) = delete;

    // Every path the recorder received so far, oldest first, as ANSI (CP932) bytes. The shell
    // returns before the recorder has run, so a test that expects a call waits for it instead.
    std::vector<std::string> Received() const;
    // Waits until at least count paths have arrived or timeoutMs has passed, and returns what
    // arrived by then (fewer than count on a timeout).
    std::vector<std::string> WaitForReceived(std::size_t count = 1, DWORD timeoutMs = 15000) const;
    // The executable names (lower case) of the programs that started the recorder, one per
    // received path, in the same order: "explorer.exe" when the desktop's shell opened it.
    std::vector<std::string> Openers() const;

    // The recorder program's Windows path.
    static std::string RecorderPath();
    // The command registered for "open": the recorder, the record file and "%1", each quoted.
    const std::string& Command() const { return m_strCommand; }

private:
    std::string m_strExtension;
    std::string m_strProgId;
    bool m_bHadExtensionKey = false;
    bool m_bHadDefault = false;
    std::string m_strOldDefault;
    CTestFolder m_folder;
    std::string m_strRecordFile;
    std::string m_strCommand;
};

} // namespace tessival::test
