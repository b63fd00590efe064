// One run at a time for a program folder and an installation: the locks a run holds, and how
// long a run from the command line waits for them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tessival {

// A script's run waits this long for a run that holds the folder or the installation, then ends
// with kExitAnotherRun: long enough for another script's run on a seat to end, short enough that
// a deployment tool is not held by a dialog left open.
inline constexpr DWORD kCommandLineWaitMs = 30000;

// The names a run of the tool in programFolder takes, in this order: its program folder (the
// backup, the log, the table) and, when the registry names one, the installation's Drawing
// folder (the installed bitmaps and the record), so that tools in two folders never work on one
// installation at once. Global: the installation is the machine's, and another session's user
// (fast user switching, a remote desktop) or a deployment tool as SYSTEM reaches the same files.
std::vector<std::string> RunLockNames(const std::string& programFolder);

} // namespace tessival
