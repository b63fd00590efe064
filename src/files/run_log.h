// The run log "Tessival.log": the run lines of the last run that had any, one per line; and the
// history "TessivalHistory.log": one line per run, kept across runs, its size capped.
#pragma once

#include "files/work_context.h"

namespace tessival {

inline constexpr char kRunLogFile[] = "Tessival.log";

// Writes the run's notes and the run lines to Tessival.log; an empty list leaves the file as it was. True when the
// file was written.
bool WriteRunLog(const CWorkContext& work);

inline constexpr char kHistoryFile[] = "TessivalHistory.log";
// The history's older half: the history is renamed to this once it would grow past the cap, and
// a new one begun, so that the two together never hold more than twice the cap.
inline constexpr char kHistoryOldFile[] = "TessivalHistory.old.log";
inline constexpr unsigned long kHistoryCapBytes = 64 * 1024;

// Appends line and CR LF to programFolder's history (programFolder ends in a backslash). A history
// that cannot be written (a read-only folder, a file held open) is left as it is: it is no reason
// to fail a run. True when the line was written.
bool AppendHistory(const std::string& programFolder, const std::string& line);

} // namespace tessival
