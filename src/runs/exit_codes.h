// The exit codes of a run started from the command line, and the summary line it ends its log
// with. Modelled on robocopy's: bits that combine, and a code of 8 or more means the run did not
// do its job. /verify shares the run's codes; /status answers a question and has its own.
#pragma once

#include <windows.h>

#include <string>

#include "files/work_context.h"
#include "runs/runs.h"

namespace tessival {

inline constexpr DWORD kExitAllDone = 0;
// Bits that combine with each other and with a stop below.
// some bitmaps were not found, or were not copied as no whole BMP of the installed size (the log names them)
inline constexpr DWORD kExitRowsMissing = 0x01;
inline constexpr DWORD kExitNothingDone = 0x02; // no installed bitmap was written
// Tessival.log, or a switch's IconTable.html, could not be written: the one there is older
inline constexpr DWORD kExitLogNotWritten = 0x04;
inline constexpr DWORD kExitCopiesFailed = 0x08; // some copies failed (the log names them)
// What stopped the run: one of these, in the bits from 0x10 up.
inline constexpr DWORD kExitNoInstallation = 0x10;    // the installed ICON16 and ICON24 folders are not there
inline constexpr DWORD kExitMapFailed = 0x20;         // box 118
inline constexpr DWORD kExitBackupFailed = 0x30;      // box 107
inline constexpr DWORD kExitSwitchFailed = 0x40;      // box 108
inline constexpr DWORD kExitNoBackup = 0x50;          // a restore with no backup to restore from
inline constexpr DWORD kExitRestoreFailed = 0x60;     // box 112
inline constexpr DWORD kExitOriginalsNotFound = 0x70; // the box that refuses a switch when the originals are gone
inline constexpr DWORD kExitBadUsage = 0x80;          // an option the program does not know
// The backup's files do not agree with its list: a restore that left them out (box 160), or a
// switch that would not rely on it (box 164). The log names each damaged file.
inline constexpr DWORD kExitBackupDamaged = 0x90;
// Another run of the tool held the program folder or the installation for longer than a
// command-line run waits; nothing was touched, and the log is the other run's.
inline constexpr DWORD kExitAnotherRun = 0xA0;
// A switch that copied nothing, as the dialog's stop box says: the map has no rows below its
// header, or no bitmap of its rows was found (no KELO folder, or new IDs KELOⅡ does not have).
inline constexpr DWORD kExitNoRows = 0xB0;
inline constexpr DWORD kExitNothingSwitched = 0xC0;
// Tessival.com could not start Tessival.exe: the program is not beside it, the administrator rights
// were refused, or Windows would not start it. Nothing ran.
inline constexpr DWORD kExitNotStarted = 0xE0;
// The code page cannot hold what the tool works with: the system's is not Japanese (932), and the
// tool said so in Japanese and English; or the program folder's or the Drawing folder's name holds
// a character that code page lacks (Windows gives it as "?"), so none of their files can be
// opened. Either way nothing was read or written, in every mode; the output says which.
inline constexpr DWORD kExitCodePage = 0xD0;
inline constexpr DWORD kExitOtherStop = 0xF0; // a stop box with no row in the table
inline constexpr DWORD kExitStopMask = 0xF0;

// The exit code of a run that was started: its stop, or kExitNoInstallation when the
// installation was not found, with the bits its counts give. The log bit is the caller's.
DWORD ExitCodeOf(const CRunOutcome& outcome, bool installationFound);

// Where and when a line was written, for logs collected from many seats: the local time in
// ISO 8601 with its offset, and the computer's name, for example "2026-12-19T23:07:02+09:00 PC01".
std::string Stamp();

// The log's last line after a command-line run, in Japanese, for example
// "[/switch] 2026-12-19T23:07:02+09:00 PC01 KELOアイコンへの切り替え: 対応表 36行、コピー 70件、
// 見つからない 2件、失敗 0件、終了コード 1", with stamp (Stamp()) after the option.
// label takes the place of the option where given (the dialog's "[画面] ").
std::string SummaryLine(const CRunOutcome& outcome, DWORD exitCode, const std::string& stamp,
                        const char* label = nullptr);
// The history's line of a run (TessivalHistory.log): its summary line, then the text of the stop
// box it ended with, if any, on the same line.
std::string HistoryLine(const std::string& summary, const std::string& stopText);
// The dialog's run that just ended (or stopped at its click), in the history: with the code the
// same run from the command line would end with, the log's bit aside.
void NoteDialogRun(const CWorkContext& work, const CRunOutcome& outcome, const std::string& stopText);

// /verify: the run's codes, and these of its own.
inline constexpr DWORD kVerifyUnlisted = 0x01; // a backup of an earlier version: no list, no file blank
// /status: where the seat stands. Below 8 the installation was found; one value, not bits.
inline constexpr DWORD kStatusNotSwitched = 0;    // not switched, and no backup (a fresh seat)
inline constexpr DWORD kStatusSwitched = 1;       // switched: every target with an old look holds it
inline constexpr DWORD kStatusBackupKept = 2;     // not switched, and a backup is kept (restored)
inline constexpr DWORD kStatusPartly = 3;         // switched in part: a run cut short
inline constexpr DWORD kStatusNewerOriginals = 4; // KELOⅡ wrote newer originals since the backup
inline constexpr DWORD kStatusBackupDamaged = 5;  // the backup does not agree with its list
inline constexpr DWORD kStatusMapUnreadable = 6;  // only the record and the backup could be asked
// 8 and up: the question cannot be answered.
inline constexpr DWORD kStatusNoInstallation = 0x10;
inline constexpr DWORD kStatusFolderName = 0x20; // as kExitCodePage: no file there can be opened

} // namespace tessival
