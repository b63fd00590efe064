// The command line's road: the same runner and work context as the dialog, behind a view with no
// window.
#include "runs/command_line.h"

#include <algorithm>
#include <vector>

#include "files/icon_sets.h"
#include "files/registry_record.h"
#include "files/run_log.h"
#include "files/work_context.h"
#include "win/ansi_text.h"
#include "runs/exit_codes.h"
#include "runs/messages.h"
#include "runs/run_guard.h"
#include "runs/runs.h"
#include "runs/stop_detail.h"
#include "win/file_system.h"
#include "win/run_lock.h"

namespace tessival {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string> SplitArguments(std::string_view arguments) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < arguments.size()) {
        while (i < arguments.size() && IsBlank(arguments[i])) ++i;
        if (i == arguments.size()) break;
        std::string word;
        bool quoted = false;
        for (; i < arguments.size() && (quoted || !IsBlank(arguments[i])); ++i) {
            if (arguments[i] == '"')
                quoted = !quoted;
            else
                word += arguments[i];
        }
        words.push_back(word);
    }
    return words;
}

bool IsOption(const std::string& word, std::string_view name) {
    if (word.size() != name.size() + 1 || (word[0] != '/' && word[0] != '-')) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (FoldAsciiCase(word[i + 1]) != FoldAsciiCase(name[i])) return false;
    return true;
}

// The runs' view with no window: no status line, no bar, and no box. Question 119 is answered
// No, so the table is written and not opened; the other boxes have only an OK button. The text of
// a stop box is kept for the log, so that the log says what the dialog would have said.
class CWindowlessView : public IRunView {
public:
    void OnRunStarted() override {}
    void SetStatus(UINT) override {}
    IProgressIndicator& Progress() override { return m_progress; }
    int ShowMessage(UINT id, UINT style) override { return ShowMessageText(LoadText(id), style); }
    int ShowMessageText(const std::string& text, UINT style) override {
        if ((style & MB_ICONMASK) == MB_ICONHAND) m_strStopText = text;
        return (style & MB_YESNO) ? IDNO : IDOK;
    }
    // The caller waits for the worker itself.
    void OnRunEnded(bool) override {}

    CNoProgress m_progress;
    std::string m_strStopText;
};

// Adds each line of text that the run lines do not hold yet (a stop box's detail is a run line
// already).
void AddLinesOf(CWorkContext& work, const std::string& text) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos) lf = text.size();
        const std::string line = text.substr(start, lf - start);
        if (!line.empty() && std::find(work.m_runLines.begin(), work.m_runLines.end(), line) == work.m_runLines.end())
            work.AddRunLine(line);
        start = lf + 1;
    }
}

} // namespace

std::string_view ArgumentsOf(std::string_view commandLine) {
    std::size_t i = 0;
    while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
    // The program's name: quoted, or up to the first blank.
    if (i < commandLine.size() && commandLine[i] == '"') {
        const std::size_t close = commandLine.find('"', i + 1);
        i = close == std::string_view::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && !IsBlank(commandLine[i])) ++i;
    }
    return commandLine.substr(i);
}

CommandLineRequest ParseCommandLine(std::string_view arguments) {
    const std::vector<std::string> words = SplitArguments(arguments);
    if (words.empty()) return CommandLineRequest::kDialog;
    if (words.size() > 1) return CommandLineRequest::kUnknown;
    if (IsOption(words[0], "switch")) return CommandLineRequest::kSwitch;
    if (IsOption(words[0], "restore")) return CommandLineRequest::kRestore;
    if (IsOption(words[0], "status")) return CommandLineRequest::kStatus;
    if (IsOption(words[0], "verify")) return CommandLineRequest::kVerify;
    if (IsOption(words[0], "catalog")) return CommandLineRequest::kCatalog;
    if (IsOption(words[0], "?")) return CommandLineRequest::kHelp;
    return CommandLineRequest::kUnknown;
}

std::string ArgumentWords(std::string_view arguments) {
    std::string joined;
    for (const std::string& word : SplitArguments(arguments)) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

DWORD RunWithoutWindow(const std::string& programFolder, RunCode run, std::string& report) {
    // Another run holds the folder or the installation: nothing is read or written, not even the
    // log, which is that run's. The script is told so in its output, and whether it was a run of
    // the tool at all.
    CRunLock lock(kRunLockSpace);
    if (!lock.Acquire(RunLockNames(programFolder), kCommandLineWaitMs)) {
        report += LockHeldText(lock, IDS_ANOTHER_RUN) + "\n";
        return kExitAnotherRun | kExitNothingDone;
    }
    CWindowlessView view;
    CWorkContext work(programFolder, view.m_progress);
    // KELO2 is made by the backup that needs it, not by a run that finds nothing to do.
    const std::string kelo2 = Kelo2FolderOf(programFolder);
    const bool hadKelo2 = PathExists(kelo2);
    work.LocateSets(false);
    const bool installationFound = InstallationFound(work.m_installedSet);
    CRunOutcome outcome;
    outcome.m_run = run;
    DWORD code = kExitNoBackup | kExitNothingDone;
    // The dialog offers no restore without a backup; here that is the run's answer. A folder name
    // no file can be opened in is the runner's to tell.
    if (run == RunCode::kSwitch || UsableBackupExists(work) || !FolderNameDetail(work).empty()) {
        CRunner runner(work, view);
        if (run == RunCode::kSwitch)
            runner.OnSwitchClicked();
        else
            runner.OnRestoreClicked();
        // A map that cannot be read stops the switch before any run, whatever the installation.
        const bool ran = runner.IsRunActive();
        runner.WaitForWorker();
        outcome = runner.LastOutcome();
        code = ExitCodeOf(outcome, installationFound || !ran);
    } else {
        // The dialog would offer no restore; a script is told why in the log.
        view.m_strStopText = LoadText(IDS_NO_BACKUP_TO_RESTORE);
        // Updated in place while switched: the backup there is the older version's.
        const std::string upgraded = UpgradedDetail(work);
        if (!upgraded.empty())
            view.m_strStopText = view.m_strStopText.substr(0, view.m_strStopText.find('\n') + 1) + upgraded;
    }
    // A backup that failed, or a run that needed none, leaves no empty KELO2 it made.
    if (!hadKelo2) RemoveDirectoryA(kelo2.c_str());
    // Every command-line run leaves a log of its own, so a script reads this run's: its run
    // lines, the stop box's lines, then the summary. When that cannot be written, the code says so.
    AddLinesOf(work, view.m_strStopText);
    const std::string stamp = Stamp();
    work.AddRunLine(SummaryLine(outcome, code, stamp));
    if (!WriteRunLog(work)) code |= kExitLogNotWritten;
    AppendHistory(programFolder, HistoryLine(SummaryLine(outcome, code, stamp), view.m_strStopText));
    if (!view.m_strStopText.empty()) report += view.m_strStopText + "\n";
    // The output's summary carries the code the program ends with, the log's bit too.
    report += SummaryLine(outcome, code, stamp) + "\n";
    return code;
}

} // namespace tessival
