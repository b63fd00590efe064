// Opening a document as the desktop's user: an elevated program that calls ShellExecute starts
// the document's program elevated too (a browser running as Administrator). The desktop's own
// shell, asked through its automation objects, starts it as the user who runs the desktop.
#pragma once

#include <string>

namespace tessival {

// True when the process token is elevated (an Administrator's full token).
bool IsProcessElevated();

// Asks the shell of the desktop window (ShellWindows, SWC_DESKTOP, then its view's
// Application object, IShellDispatch2::ShellExecute) to run verb on path. Initialises COM on
// the calling thread for this call only. False when any step of the route is missing (no
// desktop shell answers, as on a desktop without Explorer); the path was then not handed over.
bool ShellExecuteFromDesktop(const std::string& path, const char* verb);

} // namespace tessival
