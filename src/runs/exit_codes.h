// The exit codes of a run started from the command line, and the summary line it ends its log
// with. Modelled on robocopy's: bits that combine, and a code of 8 or more means the run did not
// do its job.
#pragma once

#include <windows.h>

#include <string>

#include "runs/runs.h"

namespace tessival {

enum ExitCode : DWORD {
    EXIT_ALL_DONE = 0,
    // Bits that combine with each other and with a stop below.
    EXIT_ROWS_MISSING = 0x01,    // some bitmaps were not found (the log names them)
    EXIT_NOTHING_DONE = 0x02,    // no installed bitmap was written
    EXIT_LOG_NOT_WRITTEN = 0x04, // Tessival.log could not be written: the one there is older
    EXIT_COPIES_FAILED = 0x08,   // some copies failed (the log names them)
    // What stopped the run: one of these, in the bits from 0x10 up.
    EXIT_NO_INSTALLATION = 0x10,     // the installed ICON16 and ICON24 folders are not there
    EXIT_MAP_FAILED = 0x20,          // box 118
    EXIT_BACKUP_FAILED = 0x30,       // box 107
    EXIT_SWITCH_FAILED = 0x40,       // box 108
    EXIT_NO_BACKUP = 0x50,           // a restore with no backup to restore from
    EXIT_RESTORE_FAILED = 0x60,      // box 112
    EXIT_ORIGINALS_NOT_FOUND = 0x70, // the box that refuses a switch when the originals are gone
    EXIT_BAD_USAGE = 0x80,           // an option the program does not know
    EXIT_OTHER_STOP = 0xF0,          // a stop box with no row in the table
    EXIT_STOP_MASK = 0xF0,
};

// The stop a run's result (0 or a message ID) stands for; EXIT_OTHER_STOP for an ID with no row.
DWORD StopOfResult(UINT result);

// The exit code of a run that was started: its stop, or EXIT_NO_INSTALLATION when the
// installation was not found, with the bits its counts give. The log bit is the caller's.
DWORD ExitCodeOf(const CRunOutcome& outcome, bool installationFound);

// The log's last line after a command-line run, in Japanese, for example
// "[/switch] KELOアイコンへの切り替え: 対応表 36行、コピー 70件、見つからない 2件、失敗 0件、終了コード 1".
std::string SummaryLine(const CRunOutcome& outcome, DWORD exitCode);

} // namespace tessival
