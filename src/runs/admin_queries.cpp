// The administrator's three questions: the seat's status, the backup's check, the catalogue.
#include "runs/admin_queries.h"

#include <cstdio>
#include <iterator>

#include "files/backup_verify.h"
#include "files/catalog_page.h"
#include "files/map_file.h"
#include "files/registry_record.h"
#include "files/run_log.h"
#include "files/work_context.h"
#include "runs/exit_codes.h"
#include "runs/map_message.h"
#include "runs/messages.h"
#include "runs/stop_detail.h"
#include "win/file_system.h"

namespace tessival {

namespace {

// A value of the last line: printable ASCII stays, any other byte (a space, "=", "%", Shift-JIS)
// becomes %XX, so that the line splits at its spaces and every pair at its first "=".
std::string Pair(const char* key, const std::string& value) {
    // The leading space separates this pair from the one before it, so pairs can be joined with
    // plain +. A value "a b=1" under key "k" gives " k=a%20b%3D1", and an empty value still gives
    // " k=", so the key is never dropped.
    std::string out = std::string(" ") + key + "=";
    for (const char c : value) {
        // Where char is signed, a Shift-JIS byte such as 83 is negative. Passed to snprintf uncast
        // it would widen to FFFFFF83 and, cut to the buffer, come out as %FF instead of %83.
        const unsigned char b = static_cast<unsigned char>(c);
        if (b > 0x20 && b < 0x7F && c != '%' && c != '=') {
            out += c;
        } else {
            // Holds the percent sign, two hex digits and the terminating NUL.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", b);
            out += hex;
        }
    }
    return out;
}

// Decimal digits pass through the string overload unescaped, so a count of 12 is written as 12.
std::string Pair(const char* key, std::size_t value) {
    return Pair(key, std::to_string(value));
}

// Each /status code: its name in the last line, and the report's line on it with what to do.
struct CStateRow {
    DWORD m_nCode;
    const char* m_pszName;
    // Held without a line break, since AppendLines adds it.
    const char* m_pszLine;
};

// The order of the rows matters at the end: StateOf falls back to the last row but one, so a row
// added after kStatusNoInstallation changes which state an unlisted code is reported as. Put new
// rows further up.
constexpr CStateRow kStates[] = {
    {kStatusNotSwitched, "notswitched", "状態: KELOⅡのアイコンのままです。バックアップはまだありません。"},
    {kStatusSwitched, "switched", "状態: KELOアイコンに切り替わっています。"},
    {kStatusBackupKept, "backupkept", "状態: KELOⅡのアイコンです。元のアイコンのバックアップがあります。"},
    {kStatusPartly, "partly", "状態: 途中まで切り替わっています。/switch か /restore をもう一度実行してください。"},
    {kStatusNewerOriginals, "neweroriginals",
     "状態: KELOⅡの更新で新しくなったアイコンが、まだバックアップに取り込まれていません。"},
    {kStatusBackupDamaged, "backupdamaged",
     "状態: バックアップが一覧と一致しません。/verify で壊れたファイルを確かめてください。"},
    {kStatusMapUnreadable, "mapunreadable",
     "状態: 対応表（IconIDMap.csv）を読み込めないため、記録とバックアップだけでお答えしています。"},
    {kStatusNoInstallation, "noinstallation", "状態: KELOⅡのインストール先が見つからないため、お答えできません。"},
    {kStatusFolderName, "foldername", "状態: フォルダーの名前にShift-JISで表せない文字があるため、お答えできません。"},
};

const CStateRow& StateOf(DWORD code) {
    // A linear search in which the first match wins. The result refers into the static table, so
    // it stays valid for as long as the program runs.
    for (const CStateRow& row : kStates)
        if (row.m_nCode == code) return row;
    // A code without a row is answered as kStatusNoInstallation, so callers can use the result
    // without a test.
    return kStates[std::size(kStates) - 2];
}

// The second half of a line that RunVerify begins with the file's path and " : ". The default
// covers BadBackupFile::kUnreadable, and any kind added later without a case of its own would also
// be described as unreadable.
const char* BadFileReason(BadBackupFile kind) {
    switch (kind) {
    case BadBackupFile::kMissing:
        return "ありません。";
    case BadBackupFile::kSize:
        return "大きさが一覧と違います。";
    case BadBackupFile::kContent:
        return "中身が一覧と違います。";
    case BadBackupFile::kBlank:
        return "空か、0 だけのファイルです。";
    case BadBackupFile::kLost:
        return "正しい写しがないと一覧に書かれています。";
    case BadBackupFile::kListDamaged:
        return "一覧が途中で切れているか、壊れています。";
    default:
        return "読めません。ほかのプログラムが開いていないか、読む権限があるかを確かめてください。";
    }
}

// A new line of report for each line of text.
void AppendLines(std::string& report, const std::string& text) {
    // Text that already ends in a line break gets no second one, and empty text adds nothing at
    // all, not even a blank line.
    report += text;
    if (!text.empty() && text.back() != '\n') report += '\n';
}

} // namespace

// Gathers the facts in the order StatusCodeOf weighs them and stops as soon as a later one could
// not be trusted to mean anything. Fields past an early return keep the values they were
// constructed with, so a reader has to look at m_strFolderName, m_bInstallation and m_bMapRead
// before using the rest.
CSeatStatus AskSeatStatus(const std::string& programFolder) {
    CNoProgress progress;
    CWorkContext work(programFolder, progress);
    // Nothing is created: no KELO2 for a question.
    work.LocateSets(false);
    CSeatStatus status;
    status.m_strVersion = work.m_installedSet.m_strVersion;
    status.m_strDrawingFolder = work.m_installedSet.m_strDrawingFolder;
    status.m_bInstallation = InstallationFound(work.m_installedSet);
    status.m_strFolderName = FolderNameDetail(work);
    if (!status.m_bInstallation || !status.m_strFolderName.empty()) return status;

    CSwitchRecord record;
    // A record that fails to load is no error here: m_record keeps its initial value, and
    // StatusCodeOf can still infer a switch from the target files.
    if (record.Load(status.m_strVersion) == ERROR_SUCCESS)
        status.m_record = record.m_bSwitched ? CSeatStatus::Record::kSwitched : CSeatStatus::Record::kNotSwitched;

    // Checked before the map is loaded, so that an unreadable map still leaves an answer about the
    // record and the backup.
    const CIconSet backup = BackupToCheck(work);
    const CBackupCheck check = CheckBackupFiles(backup, false, &work.m_holds);
    if (check.m_bFound) {
        status.m_strBackupFolder = backup.m_strIcon16Folder;
        status.m_nBackupDamaged = check.m_bad.size();
        // Damage outranks a missing list: a backup that has no list but does have a bad file is
        // kDamaged, not kUnlisted.
        status.m_backup = !check.m_bad.empty() ? CSeatStatus::Backup::kDamaged
                          : check.Unlisted()   ? CSeatStatus::Backup::kUnlisted
                                               : CSeatStatus::Backup::kWhole;
    }

    CMapLoadResult map;
    status.m_bMapRead = LoadIconMap(work, &map);
    if (!status.m_bMapRead) {
        const std::string text = MapFailureText(map);
        const std::size_t lf = text.find('\n');
        // The first line of the message is dropped because StatusReport puts its own sentence in
        // front. A message of a single line therefore adds no detail.
        status.m_strMapFailure = lf == std::string::npos ? std::string() : text.substr(lf + 1);
        return status;
    }
    // Reached only with a map that was read, since the targets come from its rows. When no backup
    // was found, the set located for the backup stands in for the one that was checked.
    status.m_targets = ClassifyTargets(work, check.m_bFound ? backup : CIconSet(work.m_backupSet));
    return status;
}

// The first condition that holds decides, so the order is the priority. Damage comes before an
// unreadable map because the backup is checked without the map. The map comes before the counts
// because m_targets is not filled in without it.
DWORD StatusCodeOf(const CSeatStatus& status) {
    if (!status.m_strFolderName.empty()) return kStatusFolderName;
    if (!status.m_bInstallation) return kStatusNoInstallation;
    if (status.m_backup == CSeatStatus::Backup::kDamaged) return kStatusBackupDamaged;
    if (!status.m_bMapRead) return kStatusMapUnreadable;
    const CTargetCounts& t = status.m_targets;
    // Files count as evidence beside the record. With no record but 3 targets in the old look, the
    // seat is taken as switched; if 2 switchable targets still hold originals the answer is
    // kStatusPartly, and if none do the tests below go on.
    const bool switched = status.m_record == CSeatStatus::Record::kSwitched || t.m_nOldLook > 0;
    // A run cut short: its record left in progress, a copy cut off, or switched and yet some target
    // that a switch writes still holds its original.
    if (t.m_bCutShort || t.m_nHalfWritten > 0 || (switched && t.m_nSwitchableOriginal > 0)) return kStatusPartly;
    // Tested after the partial run, so a seat that is both cut short and has newer originals is
    // reported as partly switched first.
    if (t.m_nNewer > 0) return kStatusNewerOriginals;
    if (switched) return kStatusSwitched;
    // A damaged backup has already returned above, so anything other than kNone here is a whole or
    // an unlisted backup.
    return status.m_backup == CSeatStatus::Backup::kNone ? kStatusNotSwitched : kStatusBackupKept;
}

// Builds the lines for a person in report and the key=value pairs for a program in pairs, side by
// side, and joins them at the end. The code is expected to be StatusCodeOf(status): the first
// branch goes by code, the others by the fields of status.
std::string StatusReport(const CSeatStatus& status, DWORD code, const std::string& stamp) {
    std::string report;
    // "code=" is written without Pair because it starts the line and must not have a leading
    // space.
    std::string pairs =
        "code=" + std::to_string(code) + Pair("state", StateOf(code).m_pszName) + Pair("version", status.m_strVersion);
    if (code == kStatusFolderName) {
        AppendLines(report, status.m_strFolderName);
        AppendLines(report, StateOf(code).m_pszLine);
    } else if (!status.m_bInstallation) {
        // Must test in the same order as the sentences below, so that the word for programs and
        // the sentence for people name the same cause. An empty version wins even when the drawing
        // folder is empty too.
        const char* reason = status.m_strVersion.empty()         ? "curver"
                             : status.m_strDrawingFolder.empty() ? "drawing"
                                                                 : "iconfolders";
        if (status.m_strVersion.empty())
            AppendLines(report, "KELOⅡのインストール先が見つかりません。レジストリにCurVerの値がありません。");
        else if (status.m_strDrawingFolder.empty())
            AppendLines(report, "KELOⅡのインストール先が見つかりません。レジストリにKELOⅡ " + status.m_strVersion +
                                    " のDrawingフォルダーの値がありません。");
        else
            AppendLines(report, "KELOⅡのインストール先が見つかりません。Drawingフォルダー（" +
                                    status.m_strDrawingFolder + "）にICON16もICON24もありません。");
        AppendLines(report, StateOf(code).m_pszLine);
        pairs += Pair("reason", reason);
    } else {
        AppendLines(report, "KELOⅡ " + status.m_strVersion + " のDrawingフォルダー: " + status.m_strDrawingFolder);
        // Stays "none" for a seat without a record, as the kNone case only adds its sentence.
        const char* record = "none";
        switch (status.m_record) {
        case CSeatStatus::Record::kSwitched:
            AppendLines(report, "切り替えの記録: 切り替え済みです。");
            record = "switched";
            break;
        case CSeatStatus::Record::kNotSwitched:
            AppendLines(report, "切り替えの記録: 切り替えていません。");
            record = "notswitched";
            break;
        case CSeatStatus::Record::kNone:
            AppendLines(report, "切り替えの記録: ありません。");
            break;
        }
        const CTargetCounts& t = status.m_targets;
        if (status.m_bMapRead) {
            // Half-written files are shown as part of the old-look count, not beside it: 120 with
            // 2 half written reads as 120, of which 2 stopped midway. The bracket is left out when
            // there are none.
            AppendLines(report,
                        "対応表（IconIDMap.csv）の切り替え先 " + std::to_string(t.m_nTargets) + "件: KELOアイコン " +
                            std::to_string(t.m_nOldLook) + "件" +
                            (t.m_nHalfWritten > 0
                                 ? "（うち書き込みが途中で止まったもの " + std::to_string(t.m_nHalfWritten) + "件）"
                                 : std::string()) +
                            "、元のアイコン " + std::to_string(t.m_nOriginal) + "件、新しい元のアイコン " +
                            std::to_string(t.m_nNewer) + "件、ファイルなし " + std::to_string(t.m_nMissing) + "件");
        } else {
            AppendLines(report, "対応表（IconIDMap.csv）を読み込めないため、切り替え先を数えられません。" +
                                    status.m_strMapFailure);
        }
        const char* backup = "none";
        switch (status.m_backup) {
        case CSeatStatus::Backup::kNone:
            AppendLines(report, "バックアップ: ありません。");
            break;
        case CSeatStatus::Backup::kWhole:
            AppendLines(report, "バックアップ: " + status.m_strBackupFolder + " と ICON24（一覧と一致しています）");
            backup = "whole";
            break;
        case CSeatStatus::Backup::kUnlisted:
            AppendLines(report, "バックアップ: " + status.m_strBackupFolder +
                                    " と ICON24（以前の版のバックアップで、一覧がありません）");
            backup = "unlisted";
            break;
        case CSeatStatus::Backup::kDamaged:
            AppendLines(report, "バックアップ: " + status.m_strBackupFolder +
                                    " と ICON24（一覧と一致しないファイルが " +
                                    std::to_string(status.m_nBackupDamaged) + "件あります）");
            backup = "damaged";
            break;
        }
        AppendLines(report, StateOf(code).m_pszLine);
        // The record tells them from what the tool wrote, and the next run takes them in; the bytes
        // alone (a backup from an earlier version) do not, and a restore would put the older ones back.
        if (code == kStatusNewerOriginals)
            AppendLines(report, t.m_bByRecord ? "次の /switch か /restore で取り込まれます。"
                                              : "/restore は実行しないでください（更新前のアイコンに戻ります）。");
        // The counts follow only when the map was read. A program reading the line should look at
        // map= first, because absent counts mean unknown, not zero.
        pairs += Pair("record", record) + Pair("map", status.m_bMapRead ? "read" : "unreadable");
        if (status.m_bMapRead)
            pairs += Pair("targets", t.m_nTargets) + Pair("oldlook", t.m_nOldLook) + Pair("original", t.m_nOriginal) +
                     Pair("newer", t.m_nNewer) + Pair("missing", t.m_nMissing);
        pairs += Pair("backup", backup) + Pair("damaged", status.m_nBackupDamaged);
    }
    // The stamp is split at its first space: "T PC 1" gives time=T and computer=PC%201. Without a
    // space the whole stamp becomes the time and the computer is left empty.
    const std::size_t space = stamp.find(' ');
    pairs += Pair("time", stamp.substr(0, space));
    pairs += Pair("computer", space == std::string::npos ? std::string() : stamp.substr(space + 1));
    // Appended after everything else, so the pairs are the last line in all three branches.
    AppendLines(report, pairs);
    return report;
}

// Collects its lines in work.m_runLines, so that the log, the history and the output are fed from
// the same text. The result is a combination of exit bits, settled before the summary is composed
// and changed afterwards only if the log fails.
DWORD RunVerify(const std::string& programFolder, std::string& report) {
    CNoProgress progress;
    CWorkContext work(programFolder, progress);
    work.LocateSets(false);
    work.StartRun();
    DWORD code = kExitAllDone;
    std::size_t checked = 0, damaged = 0, unreadable = 0;
    const std::string folderName = FolderNameDetail(work);
    if (!folderName.empty()) {
        // Not even the log can be written there: the output alone says why.
        AppendLines(report, LoadText(IDS_FOLDER_NAME_UNUSABLE) + "\n" + folderName);
        code = kExitCodePage | kExitNothingDone;
        AppendLines(report, "[/verify] " + Stamp() +
                                " KELOⅡのバックアップの確認: ファイル 0件、壊れている 0件、読めない 0件、終了コード " +
                                std::to_string(code));
        // Returns before WriteRunLog and AppendHistory, so the summary above is built by hand in
        // the same wording as the normal one.
        return code;
    }
    if (work.m_backupSet.m_strVersion.empty()) {
        work.AddRunLine(
            "KELOⅡのバージョンがわからないため、バックアップを確かめられません。レジストリにCurVerの値がありません。");
        code = kExitNoInstallation;
    } else {
        const CIconSet backup = BackupToCheck(work);
        const CBackupCheck check = CheckBackupFiles(backup, true, &work.m_holds, &work.m_copyThreads);
        checked = check.m_nChecked;
        if (!check.m_bFound) {
            // Keeps the text after the message's first line. If it had no line break, npos + 1
            // wraps to 0 and the whole text is kept.
            work.AddRunLine(
                LoadText(IDS_NO_BACKUP_TO_RESTORE).substr(LoadText(IDS_NO_BACKUP_TO_RESTORE).find('\n') + 1));
            code = kExitNoBackup;
        }
        for (const CBadBackupFile& bad : check.m_bad) {
            work.AddRunLine(ShownPath(work, bad.m_strPath) + " : " + BadFileReason(bad.m_kind));
            // A file that could not be read says nothing about its content, so it is counted apart
            // from the damaged ones and leads to a different exit bit.
            if (bad.m_kind == BadBackupFile::kUnreadable)
                ++unreadable;
            else
                ++damaged;
        }
        if (check.m_bFound && check.Unlisted())
            work.AddRunLine("一覧のない以前の版のバックアップのため、大きさと中身は確かめられません。空のファイルと 0 "
                            "だけのファイルがないことを確かめました。");
        // Damage replaces the code, while unreadable files add their bit to it. A backup with both
        // kinds ends with both kExitBackupDamaged and kExitCopiesFailed.
        if (damaged > 0) code = kExitBackupDamaged;
        if (unreadable > 0) code |= kExitCopiesFailed;
        // Applies only when nothing else was found, so the note about a missing list never hides a
        // real failure.
        if (code == kExitAllDone && check.Unlisted()) code = kVerifyUnlisted;
    }
    // Stops just before the number, so that the line can be finished a second time if the code
    // changes.
    const std::string summary = "[/verify] " + Stamp() + " KELOⅡのバックアップの確認: ファイル " +
                                std::to_string(checked) + "件、壊れている " + std::to_string(damaged) +
                                "件、読めない " + std::to_string(unreadable) + "件、終了コード ";
    // A log that cannot be written leaves the older one; the output's summary carries the code the
    // program ends with, the log's bit too.
    work.AddRunLine(summary + std::to_string(code));
    if (!WriteRunLog(work)) {
        code |= kExitLogNotWritten;
        // Replaces the last line, which must still be the summary: a run line added between the
        // summary and this point would be overwritten instead.
        work.m_runLines.back() = summary + std::to_string(code);
    }
    // Comes after the log attempt, so the history entry carries the final code.
    AppendHistory(work.m_strProgramFolder, work.m_runLines.back());
    for (const std::string& line : work.m_runLines) AppendLines(report, line);
    return code;
}

// Writes the page first and explains afterwards, since the counts and the exit code depend on how
// the writing went. An unreadable map or a missing installation does not stop it; only an unusable
// folder name does.
DWORD RunCatalog(const std::string& programFolder, std::string& report) {
    CNoProgress progress;
    CWorkContext work(programFolder, progress);
    work.LocateSets(false);
    work.StartRun();
    const std::string folderName = FolderNameDetail(work);
    if (!folderName.empty()) {
        AppendLines(report, LoadText(IDS_FOLDER_NAME_UNUSABLE) + "\n" + folderName);
        const DWORD stopped = kExitCodePage | kExitNothingDone;
        AppendLines(report, "[/catalog] " + Stamp() +
                                " アイコンの一覧: KELOⅡアイコン 0件、KELOアイコン 0件、終了コード " +
                                std::to_string(stopped));
        return stopped;
    }
    // A map that cannot be read leaves its rows out: the page still shows every bitmap, which is
    // what its author needs to mend it.
    CMapLoadResult map;
    const bool mapRead = LoadIconMap(work, &map);
    if (!mapRead) work.m_records.clear();
    CCatalogCounts counts;
    // Clears any error left by earlier calls; otherwise a refusal that sets no error would be
    // blamed on a stale one.
    SetLastError(ERROR_SUCCESS);
    const bool written = WriteIconCatalog(work, counts);
    // Why the page could not be written, asked before any other call can change it.
    const DWORD writeError = written ? ERROR_SUCCESS : GetLastError();
    DWORD code = kExitAllDone;
    if (!InstallationFound(work.m_installedSet)) {
        AppendLines(report, "KELOⅡのインストール先が見つからないため、KELOアイコンだけを載せました。");
        // Assigned rather than combined because it is the first outcome recorded; the later ones
        // are added as bits, so this must stay ahead of them.
        code = kExitNoInstallation;
    }
    if (!mapRead) {
        const std::string text = MapFailureText(map);
        const std::size_t lf = text.find('\n');
        AppendLines(report, "対応表（IconIDMap.csv）を読み込めないため、対応表の行は載せていません。" +
                                (lf == std::string::npos ? std::string() : text.substr(lf + 1)));
    } else {
        AppendLines(report, "対応表の行 " + std::to_string(counts.m_nRows) + "件（切り替え済み " +
                                std::to_string(counts.m_nSwitchedRows) + "件）、対応表にないKELOⅡアイコン " +
                                std::to_string(counts.m_nUnnamedInstalled) + "件、対応表にないKELOアイコン " +
                                std::to_string(counts.m_nUnnamedOldLook) + "件");
    }
    // True only when both counts are zero. With no installation but some old-look icons, the code
    // keeps kExitNoInstallation alone.
    if (counts.m_nInstalled + counts.m_nOldLook == 0) code |= kExitNothingDone;
    if (!written) {
        // A refusal with no error of its own (a link on the way) keeps the general advice.
        if (writeError == ERROR_SUCCESS || writeError == ERROR_FILE_NOT_FOUND)
            AppendLines(report, programFolder + kIconCatalogFile + " : 書き込めませんでした。ディスクの空き容量と、" +
                                    kIconCatalogFile + "を開いているプログラムがないかを確かめてください。");
        else
            AppendLines(report, FileErrorCause(work, programFolder + kIconCatalogFile, writeError));
        // The bit that RunVerify uses for its log stands here for the catalogue page itself.
        code |= kExitLogNotWritten;
    }
    // Composed last, so the number shown is the code returned, with every bit added above.
    AppendLines(report, "[/catalog] " + Stamp() + " アイコンの一覧: KELOⅡアイコン " +
                            std::to_string(counts.m_nInstalled) + "件、KELOアイコン " +
                            std::to_string(counts.m_nOldLook) + "件、終了コード " + std::to_string(code));
    return code;
}

} // namespace tessival
