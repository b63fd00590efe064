// The work context: the state a run shares between its file operations.
#include "files/work_context.h"

#include <utility>

namespace tessival {

CWorkContext::CWorkContext(std::string programFolder, IProgressIndicator& progress)
    : m_strProgramFolder(std::move(programFolder)), m_progress(progress) {}

void CWorkContext::LocateSets(bool createBackupRoot) {
    m_oldLookSet.Locate(IconSetKind::kOldLook, m_strProgramFolder);
    m_installedSet.Locate(IconSetKind::kInstalled, m_strProgramFolder);
    m_backupSet.Locate(IconSetKind::kBackup, m_strProgramFolder, createBackupRoot);
}

CopyEnd CWorkContext::CopyOneFile(const std::string& from, const std::string& to, CopyTarget target,
                                  CCopyOptions options) {
    CCopyFailure failure;
    options.m_pHolds = &m_holds;
    const CopyEnd end = CopyFileTo(from, to, target, &failure, options);
    if (end == CopyEnd::kSourceMissing || end == CopyEnd::kTargetMissing) return end;
    // The copy threads tick one at a time: the indicator need not be safe for threads.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_progress.Tick();
    // A refused copy is counted by the caller that knows why (NoteDamaged).
    if (end != CopyEnd::kRefused) ++(end == CopyEnd::kCopied ? m_counts.m_nCopied : m_counts.m_nFailed);
    if (end == CopyEnd::kFailed && m_firstFailure.m_nError == ERROR_SUCCESS) m_firstFailure = std::move(failure);
    return end;
}

void CWorkContext::AddRunLine(const std::string& line) {
    m_runLines.push_back(line);
}

void CWorkContext::NoteFailure(const CCopyFailure& failure) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_firstFailure.m_nError == ERROR_SUCCESS) m_firstFailure = failure;
}

void CWorkContext::NoteDamaged(const std::string& path, bool tick) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (tick) m_progress.Tick();
    ++m_counts.m_nDamaged;
    m_damaged.push_back(path);
}

void CWorkContext::StartRun() {
    m_holds.Reset();
    m_runNotes.clear();
    StartPhase();
}

void CWorkContext::StartPhase() {
    m_runLines.clear();
    m_counts = CCopyCounts();
    m_firstFailure = CCopyFailure();
    m_damaged.clear();
}

} // namespace tessival
