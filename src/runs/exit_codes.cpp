// Run results to exit codes, and the summary line.
#include "runs/exit_codes.h"

#include "files/run_log.h"
#include "runs/messages.h"
#include "win/host.h"

namespace tessival {

namespace {

struct CStopRow {
    UINT m_nResult;
    DWORD m_nStop;
};

// Every result a run can end with. A new stop box gets its row here.
constexpr CStopRow kStops[] = {
    {0, kExitAllDone},
    {IDS_MAP_READ_FAILED, kExitMapFailed},
    {IDS_BACKUP_FAILED, kExitBackupFailed},
    {IDS_SWITCH_FAILED, kExitSwitchFailed},
    {IDS_RESTORE_FAILED, kExitRestoreFailed},
    {IDS_ORIGINALS_NOT_FOUND, kExitOriginalsNotFound},
    {IDS_UPGRADED_SWITCHED, kExitOriginalsNotFound},
    {IDS_FOLDER_NAME_UNUSABLE, kExitCodePage},
    // A switch that copied nothing ends with its stop box in the dialog, and so at 8 or more here.
    {IDS_NO_ROWS, kExitNoRows},
    {IDS_NO_OLD_LOOK, kExitNothingSwitched},
    {IDS_NO_INSTALLED_BITMAPS, kExitNothingSwitched},
    {IDS_NO_OLD_LOOK_IDS, kExitNothingSwitched},
    {IDS_NO_USABLE_OLD_LOOK, kExitNothingSwitched},
    {IDS_NO_INSTALLATION, kExitNoInstallation},
    {IDS_RESTORE_DAMAGED, kExitBackupDamaged},
    {IDS_SWITCH_BACKUP_DAMAGED, kExitBackupDamaged},
};

// The stop a run's result (0 or a message ID) stands for; kExitOtherStop for an ID with no row.
DWORD StopOfResult(UINT result) {
    for (const CStopRow& row : kStops)
        if (row.m_nResult == result) return row.m_nStop;
    return kExitOtherStop;
}

} // namespace

DWORD ExitCodeOf(const CRunOutcome& outcome, bool installationFound) {
    DWORD code = installationFound ? StopOfResult(outcome.m_nResult) : kExitNoInstallation;
    // With no installation no bitmap of the map's rows could be found.
    if (!installationFound && outcome.m_nRows > 0) code |= kExitRowsMissing;
    // A row left as it was, with no whole copy of its original anywhere, is not switched either.
    if (outcome.m_counts.m_nMissing > 0 || outcome.m_counts.m_nUnusable > 0 || outcome.m_counts.m_nNoWholeCopy > 0)
        code |= kExitRowsMissing;
    if (outcome.m_counts.m_nCopied == 0) code |= kExitNothingDone;
    if (outcome.m_counts.m_nFailed > 0) code |= kExitCopiesFailed;
    if (outcome.m_bTableNotWritten) code |= kExitLogNotWritten;
    return code;
}

std::string Stamp() {
    return Iso8601LocalNow() + " " + ComputerName();
}

std::string SummaryLine(const CRunOutcome& outcome, DWORD exitCode, const std::string& stamp, const char* label) {
    const bool restore = outcome.m_run == RunCode::kRestore;
    std::string line = (label     ? std::string(label)
                        : restore ? "[/restore] "
                                  : "[/switch] ") +
                       stamp + (restore ? " KELOⅡアイコンへの切り替え: " : " KELOアイコンへの切り替え: ");
    // A restore reads no map.
    if (!restore) line += "対応表 " + std::to_string(outcome.m_nRows) + "行、";
    line += "コピー " + std::to_string(outcome.m_counts.m_nCopied) + "件、";
    line += "見つからない " + std::to_string(outcome.m_counts.m_nMissing) + "件、";
    if (outcome.m_counts.m_nUnusable > 0) line += "使えない " + std::to_string(outcome.m_counts.m_nUnusable) + "件、";
    line += "失敗 " + std::to_string(outcome.m_counts.m_nFailed) + "件、";
    if (outcome.m_counts.m_nDamaged > 0)
        line += "壊れたバックアップ " + std::to_string(outcome.m_counts.m_nDamaged) + "件、";
    if (outcome.m_counts.m_nTakenIn > 0)
        line += "バックアップに取り込んだ新しいビットマップ " + std::to_string(outcome.m_counts.m_nTakenIn) + "件、";
    line += "終了コード " + std::to_string(exitCode);
    return line;
}

std::string HistoryLine(const std::string& summary, const std::string& stopText) {
    std::string line = summary;
    if (!stopText.empty()) line += "　" + stopText;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

void NoteDialogRun(const CWorkContext& work, const CRunOutcome& outcome, const std::string& stopText) {
    // A run stopped at its click (the map, a folder name) tried no installation, as on the command line.
    const bool stoppedAtClick =
        outcome.m_nResult == IDS_MAP_READ_FAILED || outcome.m_nResult == IDS_FOLDER_NAME_UNUSABLE;
    const DWORD code = ExitCodeOf(outcome, stoppedAtClick || InstallationFound(work.m_installedSet));
    AppendHistory(work.m_strProgramFolder, HistoryLine(SummaryLine(outcome, code, Stamp(), "[画面] "), stopText));
}

} // namespace tessival
