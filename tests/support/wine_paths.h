// Between the Windows and the Unix side under Wine: names of files either side made, and Unix
// scripts run from a Windows program.
#pragma once

#include <windows.h>

#include <string>

namespace tessival::test {

// The Windows path under which Wine shows unixPath, as ANSI (CP932) bytes. Where the program
// does not run under Wine, the path is taken to be a Windows path already and returned as given.
std::string WindowsPathOf(const std::string& unixPath);

// The Unix path of a Windows path, as UTF-8; empty when not under Wine.
std::string UnixPathOf(const std::string& windowsPath);
// Runs a /bin/sh script and waits for it; false when it could not be started, ended in failure
// or did not end within the timeout.
bool RunUnixShell(const std::string& utf8Script, DWORD timeoutMs = 30000);
// ANSI (CP932) bytes as UTF-8, the Unix side's encoding and a map's as Excel saves it.
std::string Utf8Of(const std::string& ansi);
// Single-quoted for the shell.
std::string ShellQuote(const std::string& utf8);

} // namespace tessival::test
