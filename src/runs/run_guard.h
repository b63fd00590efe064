// One run at a time for a program folder and an installation: the locks a run holds, and how
// long a run from the command line waits for them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tessival {

class CRunLock;

// A script's run waits this long for a run that holds the folder or the installation, then ends
// with kExitAnotherRun: long enough for another script's run on a seat to end, short enough that
// a deployment tool is not held by a dialog's run.
inline constexpr DWORD kCommandLineWaitMs = 30000;
// A click of the dialog waits this long for a script's run that is about to end, then says that
// another run is working.
inline constexpr DWORD kDialogRunWaitMs = 2000;

// The space of every lock name of the tool (CRunLock).
inline constexpr char kRunLockSpace[] = "Tessival";

// The names a run of the tool in programFolder takes, in this order: its program folder (the
// backup, the log, the table) and, when the registry names one, the installation's Drawing
// folder (the installed bitmaps and the record), so that tools in two folders never work on one
// installation at once. Machine-wide: the installation is the machine's, and another session's
// user (fast user switching, a remote desktop) or a deployment tool as SYSTEM reaches the same
// files. The registry is read here, so the names follow the installation as it is now.
std::vector<std::string> RunLockNames(const std::string& programFolder);

// The name an open dialog of programFolder holds, so that a second start shows the first dialog.
// No run takes it: an idle dialog does not hold up a script.
std::vector<std::string> DialogLockNames(const std::string& programFolder);

// Why lock could not be had, for its box or its output: ownerText when another run of the tool
// holds it, and when a program that is not the tool keeps the name, a text that says so and
// names it.
std::string LockHeldText(const CRunLock& lock, UINT ownerText);

} // namespace tessival
