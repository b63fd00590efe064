// The run log "Tessival.log": the run lines of the last run that had any, one per line.
#pragma once

namespace tessival {

inline constexpr char kRunLogFile[] = "Tessival.log";

} // namespace tessival
