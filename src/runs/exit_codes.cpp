// Run results to exit codes, and the summary line.
#include "runs/exit_codes.h"

#include "runs/messages.h"

namespace tessival {

namespace {

struct CStopRow {
    UINT m_nResult;
    DWORD m_nStop;
};

// Every result a run can end with. A new stop box gets its row here.
constexpr CStopRow kStops[] = {
    {0, EXIT_ALL_DONE},
    {IDS_MAP_READ_FAILED, EXIT_MAP_FAILED},
    {IDS_BACKUP_FAILED, EXIT_BACKUP_FAILED},
    {IDS_SWITCH_FAILED, EXIT_SWITCH_FAILED},
    {IDS_RESTORE_FAILED, EXIT_RESTORE_FAILED},
    {IDS_ORIGINALS_NOT_FOUND, EXIT_ORIGINALS_NOT_FOUND},
};

} // namespace

DWORD StopOfResult(UINT result) {
    for (const CStopRow& row : kStops)
        if (row.m_nResult == result) return row.m_nStop;
    return EXIT_OTHER_STOP;
}

DWORD ExitCodeOf(const CRunOutcome& outcome, bool installationFound) {
    DWORD code = installationFound ? StopOfResult(outcome.m_nResult) : EXIT_NO_INSTALLATION;
    if (outcome.m_counts.m_nMissing > 0) code |= EXIT_ROWS_MISSING;
    if (outcome.m_counts.m_nCopied == 0) code |= EXIT_NOTHING_DONE;
    if (outcome.m_counts.m_nFailed > 0) code |= EXIT_COPIES_FAILED;
    return code;
}

std::string SummaryLine(const CRunOutcome& outcome, DWORD exitCode) {
    const bool restore = outcome.m_nRun == RUN_RESTORE;
    std::string line = restore ? "[/restore] KELOⅡアイコンへの切り替え: " : "[/switch] KELOアイコンへの切り替え: ";
    line += "対応表 " + std::to_string(outcome.m_nRows) + "行、";
    line += "コピー " + std::to_string(outcome.m_counts.m_nCopied) + "件、";
    line += "見つからない " + std::to_string(outcome.m_counts.m_nMissing) + "件、";
    line += "失敗 " + std::to_string(outcome.m_counts.m_nFailed) + "件、";
    line += "終了コード " + std::to_string(exitCode);
    return line;
}

} // namespace tessival
