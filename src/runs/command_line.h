// The command line: /switch and /restore run that run with no window and no box, on the same
// runner as the dialog, and end with an exit code; /status, /verify and /catalog answer an
// administrator (admin_queries.h); /? asks for the list of options.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "runs/runs.h"

namespace tessival {

enum class CommandLineRequest {
    kDialog,  // no argument: the dialog
    kSwitch,  // /switch
    kRestore, // /restore
    kStatus,  // /status
    kVerify,  // /verify
    kCatalog, // /catalog
    kHelp,    // /?
    kUnknown, // anything else, or more than one option
};

// The arguments after the program's name, as GetCommandLineA gives them with the name.
std::string_view ArgumentsOf(std::string_view commandLine);
// Options are case-insensitive and start with "/" or "-".
CommandLineRequest ParseCommandLine(std::string_view arguments);
// The words of arguments as the box of an unknown option names them: the one word, or every word
// when there are several, one space between them.
std::string ArgumentWords(std::string_view arguments);

// Runs RunCode::kSwitch or kRestore in programFolder (ending in a backslash) with no window: the
// table is written but not opened, every box is only counted as the run's result. Writes the
// run lines and a summary line to Tessival.log and returns the exit code (exit_codes.h); the
// stop box's lines and the summary go into report too, for a script that reads the output.
DWORD RunWithoutWindow(const std::string& programFolder, RunCode run, std::string& report);

} // namespace tessival
