// The run log "Tessival.log": the run lines of the last run that had any, one per line.
#pragma once

#include "files/work_context.h"

namespace tessival {

inline constexpr char kRunLogFile[] = "Tessival.log";

// Writes the run's notes and the run lines to Tessival.log; an empty list leaves the file as it was. True when the
// file was written.
bool WriteRunLog(const CWorkContext& work);

} // namespace tessival
