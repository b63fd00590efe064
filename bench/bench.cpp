// The benchmark: the real Tessival.exe on the installations that make_fixture.py wrote, each run
// held against the bare file operations it cannot beat, measured in alternation in one process.
//
//   tessival_bench.exe FIXTURE_ROOT [--rounds N] [--no-goals] [--only MEASURE[,MEASURE...]]
//
// The measures: switch, restore, backup, shared (maps whose rows share installed bitmaps), three
// (three switches in one window), parts (the switch's phases in this process), verify (/verify
// against a bare loop reading the same files) and memory (the large and the small switch alone,
// for their peak working sets).
//
// Prints a table; exits 1 when a goal is missed, 2 when a measurement could not be made.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "e2e/fixture.h"
#include "files/registry_record.h"
#include "win/path.h"
#include "files/work_context.h"
#include "resource.h"
#include "support/counting_progress.h"
#include "support/layout.h"
#include "support/test_folder.h"
#include "support/wine_paths.h"
#include "files/backup.h"
#include "files/installed_kinds.h"
#include "files/backup_list.h"
#include "files/comparison_table.h"
#include "files/map_file.h"
#include "files/mapped_copy.h"
#include "files/overwrite_rule.h"
#include "files/run_log.h"
#include "win/copy_threads.h"

namespace tessival::bench {
namespace {

// The goals, as median ratios of one run (and absolute limits where no ratio fits).
constexpr double kOverCopyFileGoal = 0.40; // switch and restore against the bare CopyFileA loop
constexpr double kOverXcopyGoal = 0.30;    // restore against xcopy /Y
constexpr double kOverCallsGoal = 1.10;    // switch and restore against a loop of the copy's own calls
// A map in which one row in a thousand names an earlier row's installed bitmap, against the
// one-to-one map of the same size.
constexpr double kRepeatGoal = 1.05;
// A map in which every installed bitmap is named 40 times: its ratio to its own CopyFileA loop,
// against the one-to-one map's ratio to its loop.
constexpr double kShared40Goal = 1.10;
constexpr double kBackupGoal = 1.5;       // the flushed backup against the same creates unflushed
constexpr double kVerifyGoal = 1.2;       // /verify, the whole program, against a bare loop reading the same files
constexpr double kAfterSwitchGoal = 0.15; // the restore after a switch against a loop over every backup file
constexpr double kAnswerGoalMs = 50;
// The peak working set a switch may gain from a map of ten times the rows (40 000 against 4 000).
constexpr double kMapMemoryGoalMb = 12;
// Working set the program may gain per file copied, over most of a switch: a leak of even the
// smallest heap block per copy (16 bytes) would show.
constexpr double kCopyGrowthGoalBytes = 8;
// The part of a switch's time over which that is measured: after the map load, before the table.
constexpr double kCopyFrom = 0.2, kCopyTo = 0.9;

struct COptions {
    std::string root;
    int rounds = 5;
    bool goals = true;
    // Some measures alone ("switch", or "shared,three") for a quick look.
    std::string only;
    int stepLimitS = 1200; // the longest a step of the measures may take before the run stops
};

// The installations below the fixture root, as make_fixture.py lays them out.
class CFixture {
public:
    explicit CFixture(std::string root) : m_strRoot(std::move(root)) {
        const std::optional<std::string> text = test::ReadBytes(m_strRoot + "\\fixture.txt");
        if (!text) throw std::runtime_error("no fixture.txt in " + m_strRoot + " (bench/bench.sh writes it)");
        std::size_t start = 0;
        while (start < text->size()) {
            std::size_t end = text->find('\n', start);
            if (end == std::string::npos) end = text->size();
            const std::string line = text->substr(start, end - start);
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) m_values[line.substr(0, eq)] = line.substr(eq + 1);
            start = end + 1;
        }
        m_strVersion = m_values["version"];
    }

    int Count(const std::string& name) const {
        auto it = m_values.find(name);
        if (it == m_values.end()) throw std::runtime_error("fixture.txt names no count for " + name);
        return std::atoi(it->second.c_str());
    }
    std::string Program(const std::string& name) const { return m_strRoot + "\\" + name + "\\prog"; }
    std::string Exe(const std::string& name) const { return Program(name) + "\\Tessival.exe"; }
    std::string OldLook(const std::string& name, int size) const { return test::OldLookFolder(Program(name), size); }
    std::string Installed(const std::string& name, int size) const {
        return test::InstalledFolder(m_strRoot + "\\" + name + "\\draw", size);
    }
    std::string Backup(const std::string& name, int size) const {
        return test::BackupFolder(Program(name), m_strVersion, size);
    }
    // The old-look bitmaps linked under the installed names they overwrite, for cp.
    std::string Native(const std::string& name, int size) const {
        return test::InstalledFolder(m_strRoot + "\\" + name + "\\native", size);
    }
    std::string Trash() const { return m_strRoot + "\\trash"; }
    // Puts one of the maps in the installation's "maps" folder in place of its IconIDMap.csv.
    void UseMap(const std::string& name, const std::string& map) const {
        const std::string from = m_strRoot + "\\" + name + "\\maps\\" + map + ".csv";
        if (!CopyFileA(from.c_str(), (Program(name) + "\\IconIDMap.csv").c_str(), FALSE))
            throw std::runtime_error("cannot put " + from + " in place");
    }
    const std::string& Version() const { return m_strVersion; }
    std::string NativeResult() const { return m_strRoot + "\\native-copy.txt"; }

    // The registry names this installation, as the program reads it when it starts.
    void Select(const std::string& name) const {
        test::CInstallation installation;
        installation.programFolder = Program(name);
        installation.drawingFolder = m_strRoot + "\\" + name + "\\draw";
        installation.version = m_strVersion;
        installation.WriteRegistry();
        // The installations share one version, so the record one leaves would lead another to
        // its backup: each starts as on a machine the tool has never switched.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kRecordKey);
    }

private:
    std::string m_strRoot;
    std::string m_strVersion;
    std::map<std::string, std::string> m_values;
};

// The map's rows as the program reads them, for the bare loop to copy the same pairs in the
// same order: all 16-pixel rows, then all 24-pixel rows.
CCopyPairs MappedPairs(const CFixture& fixture, const std::string& name) {
    test::CCountingProgress progress;
    CWorkContext work(fixture.Program(name) + "\\", progress);
    if (!LoadIconMap(work)) throw std::runtime_error("cannot read the map of " + name);
    CCopyPairs pairs;
    for (int size : {16, 24}) {
        const std::string from = AddTrailingSeparator(fixture.OldLook(name, size));
        const std::string to = AddTrailingSeparator(fixture.Installed(name, size));
        for (const auto& record : work.m_records)
            pairs.emplace_back(from + record->m_strOldId + ".bmp", to + record->m_strNewId + ".bmp");
    }
    return pairs;
}

// A few pairs spread over the list: their targets must hold their sources' bytes.
void ExpectCopied(const CCopyPairs& pairs, const char* what) {
    for (std::size_t i : {std::size_t{0}, pairs.size() / 3, pairs.size() - 1}) {
        if (test::ReadBytes(pairs[i].first) != test::ReadBytes(pairs[i].second))
            throw std::runtime_error(std::string(what) + " did not copy " + pairs[i].first);
    }
}

// Each installed bitmap holds the old look of the last pair that names it; checked for a spread of
// those named more than once and of the others.
void ExpectLastCopied(const CCopyPairs& pairs, const std::string& what) {
    std::map<std::string, std::pair<std::string, int>> last; // target: its last source, the pairs naming it
    for (const auto& [from, to] : pairs) {
        auto& [source, named] = last[to];
        source = from;
        ++named;
    }
    std::array<CCopyPairs, 2> kinds; // named once, named more often
    for (const auto& [to, entry] : last) kinds[entry.second > 1 ? 1 : 0].emplace_back(entry.first, to);
    for (const CCopyPairs& kind : kinds) {
        const std::size_t step = std::max<std::size_t>(1, kind.size() / 32);
        for (std::size_t i = 0; i < kind.size(); i += step) {
            if (test::ReadBytes(kind[i].first) != test::ReadBytes(kind[i].second))
                throw std::runtime_error(what + " did not leave " + kind[i].first + " in " + kind[i].second);
        }
    }
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct CResults {
    int switchRows = 0, smallRows = 0, restoreFiles = 0, backupFiles = 0;
    CSeries switchTool, switchCalls, switchBare, switchNative, smallTool;
    CSeries restoreTool, restoreCalls, restoreBare, restoreXcopy, restoreNative;
    // A restore right after a switch of a tenth of the installation's bitmaps, and a CopyFileA
    // loop over every file of that backup.
    int afterFiles = 0, afterRows = 0;
    CSeries afterSwitchTool, afterSwitchBare;
    // The backup, and the same creates outside the tool: unflushed, flushed file by file on one
    // thread and on the tool's, written through, and unflushed with one volume flush at the end.
    CSeries backupTool, backupBare, backupFlushOne, backupFlush, backupWriteThrough, backupVolume;
    // /verify of the restore's backup, and a loop that opens, reads whole and closes its files.
    CSeries verifyTool, verifyBare;
    CSeries volumeFlush;       // that one flush alone
    std::string volumeOutcome; // what the last volume flush gave
    // The switch installation with the one-to-one map, the map with a row in a thousand
    // repeated and the map with each installed bitmap named 40 times, in the same rounds, and
    // CopyFileA loops of the first and the last.
    CSeries sharedOne, sharedRepeat, shared40, sharedOneBare, shared40Bare;
    // Three switches in one window, each after a loop of the copy's own calls.
    std::array<CSeries, 3> threeTool, threeCalls;
    // The switch through its window, its phases called in this process, and its own calls.
    CSeries partsTool, partsCalls, partsMap, partsCheck, partsComplete, partsCopies, partsTable, partsLog, partsTotal;
    CSeries mapSmall, mapLarge;
    CSeries worstAnswer, worstAnswerAt, peakLarge, peakSmall, copyGrowth, tailGrowth;
    CUnitCosts costs;
};

constexpr double kMb = 1024.0 * 1024.0;

// Writes what the part before left in the page cache back to disk, so that its writeback does
// not run during the next timed part and count against whichever part comes next.
void Settle() {
    if (test::UnixPathOf("C:\\").empty()) return; // not under Wine: nothing to ask the system
    if (!test::RunUnixShell("sync", 10 * 60 * 1000)) throw std::runtime_error("sync did not end");
}

// The timed parts of one measure: as listed in odd rounds and reversed in even ones, so neither
// the tool nor its comparison always runs first, and each after a sync.
void RunParts(int round, std::vector<std::function<void()>> parts) {
    if (round % 2 == 0) std::reverse(parts.begin(), parts.end());
    for (const auto& part : parts) {
        Settle();
        part();
    }
}

// The switch installation's backup copy of an installed bitmap.
std::string BackupCopyOf(const CFixture& fixture, const std::string& target) {
    for (int size : {16, 24}) {
        const std::string installed = fixture.Installed("switch", size) + "\\";
        if (target.rfind(installed, 0) == 0)
            return fixture.Backup("switch", size) + "\\" + target.substr(installed.size());
    }
    return {};
}

// The switch of the switch installation through its window, with its answer times and working set.
void LargeSwitch(const CFixture& fixture, const std::string& text119, const CCopyPairs& pairs, CResults& r) {
    fixture.Select("switch");
    CToolSession tool(fixture.Exe("switch"));
    CDialogProbe probe(tool.Run().Dialog(), tool.Process());
    auto [ms, box] = tool.ClickUntilBox(IDC_SWITCH_BUTTON, text119, &probe);
    r.switchTool.Add(ms);
    r.peakLarge.Add(static_cast<double>(tool.PeakWorkingSet()) / kMb);
    r.worstAnswer.Add(probe.WorstAnswerMs());
    r.worstAnswerAt.Add(probe.WorstAtMs());
    const double copies = static_cast<double>(pairs.size()) * (kCopyTo - kCopyFrom);
    r.copyGrowth.Add(probe.WorkingSetGrowth(kCopyFrom, kCopyTo) / copies);
    r.tailGrowth.Add(probe.WorkingSetGrowth(kCopyTo, 1.0) / kMb);
    tool.Finish(box, IDNO);
    ExpectCopied(pairs, "the switch");
}

// The switch of the installation with a tenth of the rows, with its working set.
void SmallSwitch(const CFixture& fixture, const std::string& text119, CResults& r) {
    fixture.Select("small");
    CToolSession tool(fixture.Exe("small"));
    auto [ms, box] = tool.ClickUntilBox(IDC_SWITCH_BUTTON, text119);
    r.smallTool.Add(ms);
    r.peakSmall.Add(static_cast<double>(tool.PeakWorkingSet()) / kMb);
    tool.Finish(box, IDNO);
}

void MeasureSwitch(const CFixture& fixture, const std::string& text119, CResults& r, int round) {
    fixture.UseMap("switch", "one");
    const CCopyPairs pairs = MappedPairs(fixture, "switch");
    const auto tool = [&] { LargeSwitch(fixture, text119, pairs, r); };
    const auto bare = [&] { r.switchBare.Add(BareCopyMs(pairs)); };
    // The switch reads each target before it writes it, and proves an original's backup copy.
    const auto calls = [&] {
        r.switchCalls.Add(
            BareCallsMs(pairs, {BareTarget::kOverwrite, BareFlush::kNone, kCopyThreads,
                                [&](const std::string& target) { return BackupCopyOf(fixture, target); }}));
    };
    const auto native = [&] {
        std::vector<std::pair<std::string, std::string>> folders;
        for (int size : {16, 24})
            folders.emplace_back(fixture.Native("switch", size), fixture.Installed("switch", size));
        r.switchNative.Add(NativeCopyMs(folders, fixture.NativeResult()));
        ExpectCopied(pairs, "cp");
    };
    const auto small = [&] { SmallSwitch(fixture, text119, r); };
    RunParts(round, {tool, calls, bare, native, small});
}

// The memory alone: the two switches whose peak working sets the switch measure compares, with
// none of its loops, for a quick look at what the map's size costs.
void MeasureMemory(const CFixture& fixture, const std::string& text119, CResults& r, int round) {
    fixture.UseMap("switch", "one");
    const CCopyPairs pairs = MappedPairs(fixture, "switch");
    RunParts(round, {[&] { LargeSwitch(fixture, text119, pairs, r); }, [&] { SmallSwitch(fixture, text119, r); }});
}

// One switch of the switch installation through its window, with the map it has in place.
double SwitchMs(const CFixture& fixture, const std::string& text119) {
    fixture.Select("switch");
    CToolSession tool(fixture.Exe("switch"));
    auto [ms, box] = tool.ClickUntilBox(IDC_SWITCH_BUTTON, text119);
    tool.Finish(box, IDNO);
    return ms;
}

// The one-to-one map against maps of the same size whose rows share installed bitmaps.
void MeasureShared(const CFixture& fixture, const std::string& text119, CResults& r, int round) {
    std::map<std::string, CCopyPairs> pairs;
    for (const char* map : {"one", "repeat", "shared40"}) {
        fixture.UseMap("switch", map);
        pairs[map] = MappedPairs(fixture, "switch");
    }
    const auto tool = [&](const char* map, CSeries& into) {
        fixture.UseMap("switch", map);
        into.Add(SwitchMs(fixture, text119));
        ExpectLastCopied(pairs[map], std::string("the switch with the map ") + map);
    };
    RunParts(round, {[&] { tool("one", r.sharedOne); }, [&] { tool("repeat", r.sharedRepeat); },
                     [&] { tool("shared40", r.shared40); }, [&] { r.sharedOneBare.Add(BareCopyMs(pairs["one"])); },
                     [&] { r.shared40Bare.Add(BareCopyMs(pairs["shared40"])); }});
    fixture.UseMap("switch", "one");
}

// Three switches in one window. Before each, a loop of the copy's own calls shows how far the
// machine itself drifts meanwhile.
void MeasureThree(const CFixture& fixture, const std::string& text119, CResults& r, int) {
    fixture.UseMap("switch", "one");
    const CCopyPairs pairs = MappedPairs(fixture, "switch");
    const auto proof = [&](const std::string& target) { return BackupCopyOf(fixture, target); };
    fixture.Select("switch");
    CToolSession tool(fixture.Exe("switch"));
    for (std::size_t k = 0; k < r.threeTool.size(); ++k) {
        Settle();
        r.threeCalls[k].Add(BareCallsMs(pairs, {BareTarget::kOverwrite, BareFlush::kNone, kCopyThreads, proof}));
        Settle();
        auto [ms, box] = tool.ClickUntilBox(IDC_SWITCH_BUTTON, text119);
        r.threeTool[k].Add(ms);
        if (k + 1 < r.threeTool.size())
            tool.Answer(box, IDNO);
        else
            tool.Finish(box, IDNO);
    }
}

// The phases of a switch whose backup is complete, called in this process as the program's
// worker calls them, with no window: where the time between the copy's own calls and the switch
// through its window goes.
void MeasureParts(const CFixture& fixture, const std::string& text119, CResults& r, int round) {
    fixture.UseMap("switch", "one");
    const CCopyPairs pairs = MappedPairs(fixture, "switch");
    const auto proof = [&](const std::string& target) { return BackupCopyOf(fixture, target); };
    const auto inProcess = [&] {
        fixture.Select("switch");
        test::CCountingProgress progress;
        CWorkContext work(fixture.Program("switch") + "\\", progress);
        work.LocateSets(); // the program does this when it starts, before the click
        const double start = NowMs();
        double lapStart = start;
        const auto lap = [&](CSeries& into, bool done, const char* what) {
            if (!done) throw std::runtime_error(std::string("the switch's phases: ") + what + " failed");
            const double now = NowMs();
            into.Add(now - lapStart);
            lapStart = now;
        };
        lap(r.partsMap, LoadIconMap(work), "the map load");
        work.StartRun();
        // One walk of each folder classifies the installation and serves the backup's check.
        CInstallationState state;
        std::array<bool, 2> damaged{};
        lap(r.partsCheck,
            ClassifyInstallation(work, state) && CheckBackup(work, state, damaged) == BackupHealth::kSound,
            "the backup's check");
        work.StartPhase();
        bool completed = TakeInNewerOriginals(work, state);
        COverwriteRule rule(work, state);
        completed = completed && RecordSwitchStarting(work, state);
        lap(r.partsComplete, completed, "bringing the backup up to date and the record");
        state.KeepRecordOnly();
        work.StartPhase();
        bool copied = true;
        std::array<std::vector<CRowWrite>, 2> writes;
        for (std::vector<CRowWrite>& size : writes) size.assign(work.m_records.size(), CRowWrite());
        const CSizeFolders sizes = SizeFolders(work.m_oldLookSet, work.m_installedSet);
        for (std::size_t s = 0; s < sizes.size(); ++s)
            copied = CopyMapped(work, sizes[s].m_strFrom, sizes[s].m_strTo, &writes[s], &rule, s) && copied;
        copied = RecordSwitchDone(work, state, writes) && copied;
        lap(r.partsCopies, copied, "the copies and their record");
        CIconTableWriter table(work.m_strProgramFolder);
        table.m_pRecords = &work.m_records;
        table.m_pInstalledSet = &work.m_installedSet;
        table.m_pBackupSet = &work.m_backupSet;
        table.m_pHolds = &work.m_holds;
        lap(r.partsTable, table.WriteTable(), "the table");
        WriteRunLog(work); // false, with nothing written, when the run has no line to log
        lap(r.partsLog, true, "the log");
        r.partsTotal.Add(NowMs() - start);
        ExpectCopied(pairs, "the switch's phases");
    };
    RunParts(round,
             {[&] { r.partsTool.Add(SwitchMs(fixture, text119)); }, inProcess,
              [&] {
                  r.partsCalls.Add(BareCallsMs(pairs, {BareTarget::kOverwrite, BareFlush::kNone, kCopyThreads, proof}));
              }});
}

void MeasureRestore(const CFixture& fixture, const std::string& text119, const std::string& text114, CResults& r,
                    int round) {
    CCopyPairs pairs;
    std::vector<std::pair<std::string, std::string>> folders;
    for (int size : {16, 24}) {
        // Every file of the backup but its list, which a restore reads and does not copy.
        for (auto& pair : FolderPairs(fixture.Backup("restore", size), fixture.Installed("restore", size)))
            if (!pair.first.ends_with(std::string("\\") + kBackupListFile)) pairs.push_back(std::move(pair));
        folders.emplace_back(fixture.Backup("restore", size), fixture.Installed("restore", size));
    }
    // The tool writes only what differs from the backup, and takes what it did not write for a
    // newer original: the installed bitmaps get their other contents back first (untimed, from the
    // Linux side), and the record of what the tool wrote goes (Select clears the registry's), as
    // with a backup of an earlier version, whose restore writes back every file that differs.
    const auto tool = [&] {
        std::vector<std::pair<std::string, std::string>> others;
        for (int size : {16, 24})
            others.emplace_back(fixture.Native("restore", size), fixture.Installed("restore", size));
        NativeCopyMs(others, fixture.NativeResult());
        DeleteFileA((fixture.Program("restore") + "\\KELO2\\v" + fixture.Version() + "_Written.lst").c_str());
        Settle();
        fixture.Select("restore");
        CToolSession tool(fixture.Exe("restore"));
        auto [ms, box] = tool.ClickUntilBox(IDC_RESTORE_BUTTON, text114);
        r.restoreTool.Add(ms);
        tool.Finish(box, IDOK);
        ExpectCopied(pairs, "the restore");
    };
    const auto calls = [&] {
        // Each target read through the handle that writes it; no backup copy but the source.
        r.restoreCalls.Add(BareCallsMs(pairs, {BareTarget::kOverwrite, BareFlush::kNone, kCopyThreads,
                                               [](const std::string&) { return std::string(); }}));
    };
    // The restore after a switch writes back what the switch wrote (its record says which), not
    // every file of the backup: against the loop that writes every one, as the restore once did.
    CCopyPairs every;
    for (int size : {16, 24})
        for (auto& pair : FolderPairs(fixture.Backup("aftersw", size), fixture.Installed("aftersw", size)))
            if (!pair.first.ends_with(std::string("\\") + kBackupListFile)) every.push_back(std::move(pair));
    const auto afterSwitch = [&] {
        fixture.Select("aftersw");
        {
            CToolSession tool(fixture.Exe("aftersw"));
            auto [ms, box] = tool.ClickUntilBox(IDC_SWITCH_BUTTON, text119);
            tool.Finish(box, IDNO);
        }
        Settle();
        CToolSession tool(fixture.Exe("aftersw"));
        auto [ms, box] = tool.ClickUntilBox(IDC_RESTORE_BUTTON, text114);
        r.afterSwitchTool.Add(ms);
        tool.Finish(box, IDOK);
        ExpectCopied(every, "the restore after the switch");
    };
    RunParts(round,
             {tool, calls, [&] { r.restoreBare.Add(BareCopyMs(pairs)); }, [&] { r.restoreXcopy.Add(XcopyMs(folders)); },
              [&] { r.restoreNative.Add(NativeCopyMs(folders, fixture.NativeResult())); }, afterSwitch,
              [&] { r.afterSwitchBare.Add(BareCopyMs(every)); }});
}

void MeasureBackup(const CFixture& fixture, const std::string& text119, CResults& r, int round) {
    const std::string b16 = fixture.Backup("backup", 16), b24 = fixture.Backup("backup", 24);
    CCopyPairs pairs = FolderPairs(fixture.Installed("backup", 16), b16);
    const CCopyPairs pairs24 = FolderPairs(fixture.Installed("backup", 24), b24);
    pairs.insert(pairs.end(), pairs24.begin(), pairs24.end());
    const auto tool = [&] {
        // What the backup must hold: the installed bitmaps as they are before this switch.
        std::vector<std::optional<std::string>> before;
        for (const auto& pair : pairs) before.push_back(test::ReadBytes(pair.first));
        fixture.Select("backup");
        CToolSession tool(fixture.Exe("backup"));
        const double click = tool.Click(IDC_SWITCH_BUTTON);
        // The backup counts once both folders are renamed into place, 16 pixels first.
        while (!(IsFolder(b24) && IsFolder(b16))) {
            if (!tool.Run().IsRunning()) throw std::runtime_error("the program ended during the backup");
            Sleep(1);
        }
        r.backupTool.Add(NowMs() - click);
        tool.Finish(tool.WaitForBox(text119), IDNO);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (test::ReadBytes(pairs[i].second) != before[i])
                throw std::runtime_error("the backup does not hold " + pairs[i].first + " as it was");
        }
        // The switch left the old look installed; with its backup gone, the next round's switch
        // would rightly refuse it (box 120). The originals go back, outside the timed part.
        for (const auto& pair : pairs)
            if (!CopyFileA(pair.second.c_str(), pair.first.c_str(), FALSE))
                throw std::runtime_error("cannot put back " + pair.first);
        MoveToTrash(b16, fixture.Trash());
        MoveToTrash(b24, fixture.Trash());
    };

    // The same files created in two new, empty folders beside the backup's.
    const std::string bare16 = b16 + ".bare", bare24 = b24 + ".bare";
    CCopyPairs barePairs = FolderPairs(fixture.Installed("backup", 16), bare16);
    const CCopyPairs barePairs24 = FolderPairs(fixture.Installed("backup", 24), bare24);
    barePairs.insert(barePairs.end(), barePairs24.begin(), barePairs24.end());
    const auto loop = [&](CSeries& into, BareFlush flush, unsigned threads, bool volumeFlush) {
        const double start = NowMs();
        CreateDirectoryA(bare16.c_str(), nullptr);
        CreateDirectoryA(bare24.c_str(), nullptr);
        BareCallsMs(barePairs, {BareTarget::kCreate, flush, threads, {}});
        if (volumeFlush) r.volumeFlush.Add(VolumeFlushMs(bare16, &r.volumeOutcome));
        into.Add(NowMs() - start);
        MoveToTrash(bare16, fixture.Trash());
        MoveToTrash(bare24, fixture.Trash());
    };
    RunParts(round, {tool, [&] { loop(r.backupBare, BareFlush::kNone, kCopyThreads, false); },
                     [&] { loop(r.backupFlushOne, BareFlush::kEachFile, 1, false); },
                     [&] { loop(r.backupFlush, BareFlush::kEachFile, kCopyThreads, false); },
                     [&] { loop(r.backupWriteThrough, BareFlush::kWriteThrough, kCopyThreads, false); },
                     [&] { loop(r.backupVolume, BareFlush::kNone, kCopyThreads, true); }});
}

// Every file of the backup read whole, one after the other, with the share modes the tool opens
// them with, and nothing else. Milliseconds; throws when a file cannot be read.
double BareReadMs(const std::vector<std::string>& files) {
    std::string buffer(64 * 1024, '\0');
    const double start = NowMs();
    for (const std::string& path : files) {
        const CUniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file) throw std::runtime_error("cannot open " + path);
        for (DWORD got = 1; got > 0;)
            if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
                throw std::runtime_error("cannot read " + path);
    }
    return NowMs() - start;
}

// /verify, started as a script starts it and timed to its end, against the bare reads of the same
// files: the list read, every file read and summed, the log written, and the program's own start.
void MeasureVerify(const CFixture& fixture, CResults& r, int round) {
    std::vector<std::string> files;
    for (int size : {16, 24})
        for (const auto& pair : FolderPairs(fixture.Backup("restore", size), fixture.Backup("restore", size)))
            if (!pair.first.ends_with(std::string("\\") + kBackupListFile)) files.push_back(pair.first);
    const auto tool = [&] {
        fixture.Select("restore");
        DWORD pid = 0;
        const double start = NowMs();
        const CUniqueHandle process = test::StartProgram(fixture.Exe("restore"), "/verify", pid);
        WaitForSingleObject(process.get(), INFINITE);
        r.verifyTool.Add(NowMs() - start);
        DWORD code = 1;
        GetExitCodeProcess(process.get(), &code);
        if (code != 0) throw std::runtime_error("/verify ended with " + std::to_string(code));
    };
    RunParts(round, {tool, [&] { r.verifyBare.Add(BareReadMs(files)); }});
}

double MapLoadMs(const CFixture& fixture, const std::string& name, int rows) {
    test::CCountingProgress progress;
    CWorkContext work(fixture.Program(name) + "\\", progress);
    const double start = NowMs();
    const bool loaded = LoadIconMap(work);
    const double ms = NowMs() - start;
    if (!loaded || work.m_records.size() != static_cast<std::size_t>(rows))
        throw std::runtime_error("the map of " + name + " did not load whole");
    return ms;
}

// The table: one line per measure, then the rounds behind each.
class CReport {
public:
    explicit CReport(bool goals) : m_bGoals(goals) {}

    void Header(const COptions& options, const CResults& r) {
        std::printf("Tessival benchmark: %d rounds; tool and comparison alternate their order, a sync before each\n",
                    options.rounds);
        std::printf("fixture: switch %d rows (and %d), restore 2 x %d files, backup 2 x %d files\n\n", r.switchRows,
                    r.smallRows, r.restoreFiles, r.backupFiles);
        std::printf("%-34s %12s  %-24s %-24s %-10s %s\n", "measure", "tool", "compared with", "ratio median [min..max]",
                    "goal", "result");
    }

    // A ratio against a comparison; goal is the largest median ratio that passes.
    // Measures not taken (--only) are left out.
    void Ratio(const char* measure, const CSeries& tool, const char* what, const CSeries& other, double goal) {
        if (tool.Empty() || other.Empty()) return;
        const CSeries ratio = Ratios(tool, other);
        char goalText[16];
        std::snprintf(goalText, sizeof goalText, "<= %.2f", goal);
        Line(measure, Seconds(tool.Median()), Compared(what, other).c_str(), RatioText(ratio).c_str(), goalText,
             ratio.Median() <= goal);
    }

    // A ratio printed for reference, with no goal.
    void Reference(const char* measure, const CSeries& tool, const char* what, const CSeries& other) {
        if (tool.Empty() || other.Empty()) return;
        std::printf("%-34s %12s  %-24s %-24s %-10s %s\n", measure, Seconds(tool.Median()).c_str(),
                    Compared(what, other).c_str(), RatioText(Ratios(tool, other)).c_str(), "-", "reference");
    }

    // A ratio of ratios, each per round, against a goal.
    void RatioOf(const char* measure, const CSeries& ratio, const char* what, double goal) {
        if (ratio.Empty()) return;
        char goalText[16];
        std::snprintf(goalText, sizeof goalText, "<= %.2f", goal);
        Line(measure, Format("%.3f", ratio.Median()), what, RatioText(ratio).c_str(), goalText, ratio.Median() <= goal);
    }

    void Value(const char* measure, const std::string& value, const char* goalText, bool held,
               const std::string& note = {}) {
        Line(measure, value, note.c_str(), "", goalText, held);
    }

    void Info(const char* measure, const std::string& value, const std::string& note = {}) {
        std::printf("%-34s %12s  %s\n", measure, value.c_str(), note.c_str());
    }

    static void Rounds(const char* name, const CSeries& series, double scale, const char* unit) {
        std::printf("  %-32s", name);
        for (double v : series.Values()) std::printf(" %9.2f", v * scale);
        std::printf(" %s\n", unit);
    }

    bool AllHeld() const { return m_bAllHeld; }

    static std::string Seconds(double ms) { return Format("%.2f s", ms / 1000); }
    static std::string Format(const char* format, double value) {
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        return text;
    }

    static std::string RatioText(const CSeries& ratio) {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f [%.3f..%.3f]", ratio.Median(), ratio.Min(), ratio.Max());
        return text;
    }

private:
    static std::string Compared(const char* what, const CSeries& other) {
        return std::string(what) + Format(" %.2f s", other.Median() / 1000);
    }

    void Line(const char* measure, const std::string& value, const char* compared, const char* ratios, const char* goal,
              bool held) {
        if (m_bGoals && !held) m_bAllHeld = false;
        std::printf("%-34s %12s  %-24s %-24s %-10s %s\n", measure, value.c_str(), compared, ratios, goal,
                    !m_bGoals ? "(not checked)"
                    : held    ? "held"
                              : "MISSED");
    }

    bool m_bGoals;
    bool m_bAllHeld = true;
};

// Every round of every measure taken; measures not taken are left out.
void PrintRounds(const CResults& r) {
    const auto Round = [](const char* name, const CSeries& series, double scale, const char* unit) {
        if (!series.Values().empty()) CReport::Rounds(name, series, scale, unit);
    };
    Round("switch tool", r.switchTool, 0.001, "s");
    Round("switch own calls", r.switchCalls, 0.001, "s");
    Round("switch CopyFileA loop", r.switchBare, 0.001, "s");
    Round("switch native cp", r.switchNative, 0.001, "s");
    Round("restore tool", r.restoreTool, 0.001, "s");
    Round("restore own calls", r.restoreCalls, 0.001, "s");
    Round("restore CopyFileA loop", r.restoreBare, 0.001, "s");
    Round("restore xcopy /Y", r.restoreXcopy, 0.001, "s");
    Round("restore native cp", r.restoreNative, 0.001, "s");
    Round("restore after switch tool", r.afterSwitchTool, 0.001, "s");
    Round("  CopyFileA loop, every file", r.afterSwitchBare, 0.001, "s");
    Round("backup tool", r.backupTool, 0.001, "s");
    Round("backup creates, no flush", r.backupBare, 0.001, "s");
    Round("backup creates, flushed, 1 thread", r.backupFlushOne, 0.001, "s");
    Round("backup creates, flushed", r.backupFlush, 0.001, "s");
    Round("backup creates, write-through", r.backupWriteThrough, 0.001, "s");
    Round("backup creates, volume flush", r.backupVolume, 0.001, "s");
    Round("  the volume flush alone", r.volumeFlush, 1, "ms");
    Round("verify tool", r.verifyTool, 0.001, "s");
    Round("verify bare reads", r.verifyBare, 0.001, "s");
    Round("small switch tool", r.smallTool, 0.001, "s");
    Round("switch, one-to-one map", r.sharedOne, 0.001, "s");
    Round("switch, 1 row in 1000 repeated", r.sharedRepeat, 0.001, "s");
    Round("switch, each target 40 times", r.shared40, 0.001, "s");
    Round("  CopyFileA loop, one-to-one", r.sharedOneBare, 0.001, "s");
    Round("  CopyFileA loop, 40 times", r.shared40Bare, 0.001, "s");
    for (std::size_t k = 0; k < r.threeTool.size(); ++k) {
        const std::string n = std::to_string(k + 1);
        Round(("switch " + n + " of 3 in one window").c_str(), r.threeTool[k], 0.001, "s");
        Round("  own calls before it", r.threeCalls[k], 0.001, "s");
    }
    Round("switch through its window", r.partsTool, 0.001, "s");
    Round("  its phases in this process", r.partsTotal, 0.001, "s");
    Round("    map load", r.partsMap, 1, "ms");
    Round("    backup check", r.partsCheck, 1, "ms");
    Round("    backup brought up to date, record", r.partsComplete, 1, "ms");
    Round("    copies", r.partsCopies, 1, "ms");
    Round("    table", r.partsTable, 1, "ms");
    Round("    log", r.partsLog, 1, "ms");
    Round("  its own calls", r.partsCalls, 0.001, "s");
    Round("map load small", r.mapSmall, 1, "ms");
    Round("map load large", r.mapLarge, 1, "ms");
    Round("worst answer", r.worstAnswer, 1, "ms");
    Round("  asked after the click", r.worstAnswerAt, 0.001, "s");
    Round("peak working set large", r.peakLarge, 1, "MB");
    Round("peak working set small", r.peakSmall, 1, "MB");
    Round("growth per file copied", r.copyGrowth, 1, "B");
    Round("growth in the last 10%", r.tailGrowth, 1, "MB");
}

// The installation key goes when the benchmark ends: the tests that share a prefix with the smoke
// run start from no key.
struct CRegistryCleanup {
    ~CRegistryCleanup() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvane\\ORTHAVEN KELO2"); }
};

void Others(const CFixture& fixture, const COptions& options, CResults& r, CWatchdog& watchdog);
void Rest(CReport& report, const CResults& r);
void Scheduling(CReport& report, const CResults& r);
void Memory(CReport& report, const CResults& r);

// Whether --only names the measure, in a list separated by commas; no list names them all.
bool Chosen(const COptions& options, const std::string& name) {
    if (options.only.empty()) return true;
    return ("," + options.only + ",").find("," + name + ",") != std::string::npos;
}

int Run(const COptions& options) {
    const CFixture fixture(options.root);
    const CRegistryCleanup cleanup;
    CResults r;
    r.switchRows = fixture.Count("switch");
    r.smallRows = fixture.Count("small");
    r.restoreFiles = fixture.Count("restore");
    r.backupFiles = fixture.Count("backup");
    r.afterFiles = fixture.Count("aftersw");
    r.afterRows = fixture.Count("aftersw_rows");
    const std::string text119 = ProgramText(fixture.Exe("switch"), IDS_SWITCH_DONE_ASK_TABLE);
    const std::string text114 = ProgramText(fixture.Exe("switch"), IDS_RESTORE_DONE);

    // Each round starts with the next measure, so none always follows the same other one.
    const std::vector<std::pair<std::string, std::function<void(int)>>> measures = {
        {"switch", [&](int round) { MeasureSwitch(fixture, text119, r, round); }},
        {"restore", [&](int round) { MeasureRestore(fixture, text119, text114, r, round); }},
        {"backup", [&](int round) { MeasureBackup(fixture, text119, r, round); }},
        {"shared", [&](int round) { MeasureShared(fixture, text119, r, round); }},
        {"three", [&](int round) { MeasureThree(fixture, text119, r, round); }},
        {"parts", [&](int round) { MeasureParts(fixture, text119, r, round); }},
        {"verify", [&](int round) { MeasureVerify(fixture, r, round); }},
        {"memory", [&](int round) { MeasureMemory(fixture, text119, r, round); }},
    };
    CWatchdog watchdog(options.stepLimitS * 1000.0);
    for (int round = 1; round <= options.rounds; ++round) {
        std::fprintf(stderr, "bench: round %d of %d\n", round, options.rounds);
        for (std::size_t k = 0; k < measures.size(); ++k) {
            const auto& [name, measure] = measures[(k + static_cast<std::size_t>(round) - 1) % measures.size()];
            if (!Chosen(options, name)) continue;
            watchdog.Step("the " + name + " of round " + std::to_string(round));
            measure(round);
        }
    }
    // A quick look at one measure: its lines and rounds, and no goals, since the others are missing.
    const bool all = options.only.empty();
    if (all) Others(fixture, options, r, watchdog);
    watchdog.Step("the table");

    CReport report(options.goals && all);
    report.Header(options, r);
    const std::string switchName = "switch, " + std::to_string(r.switchRows) + " rows";
    const std::string restoreName = "restore, 2 x " + std::to_string(r.restoreFiles) + " files";
    const std::string backupName = "backup, 2 x " + std::to_string(r.backupFiles) + " new files";
    report.Ratio(switchName.c_str(), r.switchTool, "own calls", r.switchCalls, kOverCallsGoal);
    report.Ratio(switchName.c_str(), r.switchTool, "CopyFileA loop", r.switchBare, kOverCopyFileGoal);
    report.Reference(switchName.c_str(), r.switchTool, "native cp", r.switchNative);
    report.Reference("  its own calls", r.switchCalls, "native cp", r.switchNative);
    report.Ratio(restoreName.c_str(), r.restoreTool, "own calls", r.restoreCalls, kOverCallsGoal);
    report.Ratio(restoreName.c_str(), r.restoreTool, "CopyFileA loop", r.restoreBare, kOverCopyFileGoal);
    report.Ratio(restoreName.c_str(), r.restoreTool, "xcopy /Y", r.restoreXcopy, kOverXcopyGoal);
    report.Reference(restoreName.c_str(), r.restoreTool, "native cp", r.restoreNative);
    report.Reference("  its own calls", r.restoreCalls, "native cp", r.restoreNative);
    const std::string afterName = "restore after a switch of " + std::to_string(r.afterRows) + " rows";
    const std::string afterWhat = "CopyFileA, 2 x " + std::to_string(r.afterFiles);
    report.Ratio(afterName.c_str(), r.afterSwitchTool, afterWhat.c_str(), r.afterSwitchBare, kAfterSwitchGoal);
    report.Ratio(backupName.c_str(), r.backupTool, "creates, no flush", r.backupBare, kBackupGoal);
    const std::string verifyName = "/verify, 2 x " + std::to_string(r.restoreFiles) + " files";
    report.Ratio(verifyName.c_str(), r.verifyTool, "bare reads", r.verifyBare, kVerifyGoal);
    // What the flushes cost outside the tool, each against the same creates unflushed.
    report.Reference("  flushed creates, 1 thread", r.backupFlushOne, "no flush", r.backupBare);
    report.Reference(("  flushed creates, " + std::to_string(kCopyThreads) + " threads").c_str(), r.backupFlush,
                     "no flush", r.backupBare);
    report.Reference("  write-through creates", r.backupWriteThrough, "no flush", r.backupBare);
    report.Reference("  no flush, one volume flush", r.backupVolume, "no flush", r.backupBare);
    report.Reference("  the tool", r.backupTool, "flushed creates", r.backupFlush);
    if (!r.volumeFlush.Empty())
        report.Info("  the volume flush alone", CReport::Format("%.1f ms", r.volumeFlush.Median()), r.volumeOutcome);
    Scheduling(report, r);
    if (all) Rest(report, r);
    Memory(report, r);

    std::printf("\nper file: switch %.0f us (own calls %.0f us, CopyFileA loop %.0f us, cp %.0f us), restore %.0f us "
                "(own calls %.0f us, loop %.0f us, xcopy %.0f us, cp %.0f us), backup %.0f us (no flush %.0f us, "
                "flushed %.0f us)\n",
                r.switchTool.Median() * 500 / r.switchRows, r.switchCalls.Median() * 500 / r.switchRows,
                r.switchBare.Median() * 500 / r.switchRows, r.switchNative.Median() * 500 / r.switchRows,
                r.restoreTool.Median() * 500 / r.restoreFiles, r.restoreCalls.Median() * 500 / r.restoreFiles,
                r.restoreBare.Median() * 500 / r.restoreFiles, r.restoreXcopy.Median() * 500 / r.restoreFiles,
                r.restoreNative.Median() * 500 / r.restoreFiles, r.backupTool.Median() * 500 / r.backupFiles,
                r.backupBare.Median() * 500 / r.backupFiles, r.backupFlush.Median() * 500 / r.backupFiles);
    if (all)
        std::printf("unit costs: existence probe %.0f us, folder entry %.1f us, SetFileAttributesA %.0f us\n",
                    r.costs.probeUs, r.costs.entryUs, r.costs.setAttributesUs);
    std::printf("rounds:\n");
    PrintRounds(r);
    if (!options.goals || !all) return 0;
    std::printf("goals: %s\n", report.AllHeld() ? "all held" : "MISSED");
    return report.AllHeld() ? 0 : 1;
}

// The measures besides the copies: the map loads and the unit costs.
void Others(const CFixture& fixture, const COptions& options, CResults& r, CWatchdog& watchdog) {
    watchdog.Step("the map loads");
    for (int round = 0; round < 2 * options.rounds; ++round) {
        r.mapSmall.Add(MapLoadMs(fixture, "small", r.smallRows));
        r.mapLarge.Add(MapLoadMs(fixture, "switch", r.switchRows));
    }

    std::vector<std::string> installed;
    for (const std::string& name : FolderFiles(fixture.Installed("switch", 16)))
        installed.push_back(fixture.Installed("switch", 16) + "\\" + name);
    watchdog.Step("the unit costs");
    r.costs = MeasureUnitCosts(installed, fixture.Installed("switch", 16));
}

// The lines of the maps that share installed bitmaps, the three switches in one window and the
// switch's phases; measures not taken are left out.
void Scheduling(CReport& report, const CResults& r) {
    report.Ratio("switch, 1 row in 1000 repeated", r.sharedRepeat, "one-to-one map", r.sharedOne, kRepeatGoal);
    report.Reference("switch, one-to-one map", r.sharedOne, "CopyFileA loop", r.sharedOneBare);
    report.Reference("switch, each target 40 times", r.shared40, "its CopyFileA loop", r.shared40Bare);
    report.RatioOf("  that ratio", Ratios(Ratios(r.shared40, r.shared40Bare), Ratios(r.sharedOne, r.sharedOneBare)),
                   "over the one-to-one map's", kShared40Goal);
    if (!r.threeTool[0].Empty()) {
        for (std::size_t k = 0; k < r.threeTool.size(); ++k) {
            const std::string measure = "switch " + std::to_string(k + 1) + " of 3 in one window";
            report.Reference(measure.c_str(), r.threeTool[k], "own calls before it", r.threeCalls[k]);
        }
        for (std::size_t k = 1; k < r.threeTool.size(); ++k) {
            const std::string n = std::to_string(k + 1);
            report.Info(("  switch " + n + " / switch 1").c_str(),
                        CReport::RatioText(Ratios(r.threeTool[k], r.threeTool[0])),
                        "its own calls: " + CReport::RatioText(Ratios(r.threeCalls[k], r.threeCalls[0])));
        }
    }
    if (!r.partsTool.Empty()) {
        report.Reference("switch through its window", r.partsTool, "in-process phases", r.partsTotal);
        report.Reference("  its phases in this process", r.partsTotal, "own calls", r.partsCalls);
        report.Reference("  their copies", r.partsCopies, "own calls", r.partsCalls);
        const std::pair<const char*, const CSeries*> phases[] = {
            {"    map load", &r.partsMap},
            {"    backup check", &r.partsCheck},
            {"    backup brought up to date, record", &r.partsComplete},
            {"    table", &r.partsTable},
            {"    log", &r.partsLog}};
        for (const auto& [name, series] : phases)
            report.Info(
                name, CReport::Format("%.0f ms", series->Median()),
                CReport::Format("%.1f %% of the window's switch", 100 * series->Median() / r.partsTool.Median()));
    }
}

// The lines of the map loads and the answer time.
void Rest(CReport& report, const CResults& r) {
    const double perSmall = r.mapSmall.Median() * 1000 / r.smallRows;
    const double perLarge = r.mapLarge.Median() * 1000 / r.switchRows;
    report.Info(("map load, " + std::to_string(r.smallRows) + " rows").c_str(),
                CReport::Format("%.1f ms", r.mapSmall.Median()), CReport::Format("%.2f us per row", perSmall));
    report.Info(("map load, " + std::to_string(r.switchRows) + " rows").c_str(),
                CReport::Format("%.1f ms", r.mapLarge.Median()),
                CReport::Format("%.2f us per row", perLarge) +
                    CReport::Format(", %.1f x the time for ", r.mapLarge.Median() / r.mapSmall.Median()) +
                    std::to_string(r.switchRows / r.smallRows) + " x the rows");

    report.Value("dialog answer during switch, worst", CReport::Format("%.1f ms", r.worstAnswer.Max()), "<= 50 ms",
                 r.worstAnswer.Max() <= kAnswerGoalMs, "WM_NULL every 50 ms");
}

// The lines of the memory, where the two switches it compares were measured.
void Memory(CReport& report, const CResults& r) {
    if (r.peakLarge.Empty() || r.peakSmall.Empty()) return;
    const double mapMemory = r.peakLarge.Median() - r.peakSmall.Median();
    report.Info(("peak working set, " + std::to_string(r.switchRows) + " rows").c_str(),
                CReport::Format("%.1f MB", r.peakLarge.Median()));
    report.Info(("peak working set, " + std::to_string(r.smallRows) + " rows").c_str(),
                CReport::Format("%.1f MB", r.peakSmall.Median()));
    report.Value("  difference", CReport::Format("%.1f MB", mapMemory), "<= 12 MB", mapMemory <= kMapMemoryGoalMb,
                 "grows with the map");
    report.Value("  growth per file copied, worst", CReport::Format("%.1f B", r.copyGrowth.Max()), "< 8 B",
                 r.copyGrowth.Max() < kCopyGrowthGoalBytes, "20% to 90% of the switch");
    report.Info("  growth in the last 10%, worst", CReport::Format("%.2f MB", r.tailGrowth.Max()), "the table");
}

} // namespace
} // namespace tessival::bench

int main(int argc, char** argv) {
    tessival::bench::COptions options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--no-goals")) {
            options.goals = false;
        } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
            options.only = argv[++i];
        } else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            options.rounds = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--step-limit") && i + 1 < argc) {
            options.stepLimitS = std::atoi(argv[++i]);
        } else if (options.root.empty()) {
            options.root = argv[i];
        } else {
            options.root.clear();
            break;
        }
    }
    if (options.root.empty() || options.rounds < 1 || options.stepLimitS < 1) {
        std::fprintf(stderr, "usage: tessival_bench FIXTURE_ROOT [--rounds N] [--no-goals] [--step-limit SECONDS] "
                             "[--only switch,restore,backup,shared,three,parts,verify,memory]\n");
        return 2;
    }
    try {
        return tessival::bench::Run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 2;
    }
}
