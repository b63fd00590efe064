// DLL search-order hijacking: after a full run (start, switch with the table opened, About box,
// restore) no module of the program may come from its own folder, even with a DLL planted there
// under the name of every module it loads and of those Windows loads lazily for it. A control
// build without the closed search path runs first: where it runs no planted copy (Wine), the
// hardened run could not fail, and the test is skipped with the reason.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "reliability/reliability_support.h"
#include "resource.h"
#include "support/shell_association.h"
#include "support/texts.h"
#include "support/wine_paths.h"

namespace tessival::test {
namespace {

// Wine 8's own loader resolves these from the program folder before the program's first
// instruction (on Windows they are known DLLs or not loaded). A copy without their exports
// would stop the program before it starts, so they are reported, not planted. shcore.dll is
// one of them since the program imports ole32: Wine's shlwapi imports it, and a planted copy
// stopped the hardened program and the control alike before either ran (loader status 53).
const std::set<std::string> kWineLoaderResolves = {"ucrtbase.dll", "uxtheme.dll", "version.dll",
                                                   "win32u.dll",   "zlib1.dll",   "shcore.dll"};
// Loaded on demand by the shell, common controls, COM and the C runtime on Windows.
const char* const kLazyNames[] = {"msimg32.dll",  "dwmapi.dll", "propsys.dll",  "cryptbase.dll",     "profapi.dll",
                                  "imm32.dll",    "oleacc.dll", "winmm.dll",    "textshaping.dll",   "sspicli.dll",
                                  "comdlg32.dll", "rpcrt4.dll", "actxprxy.dll", "windowscodecs.dll", "shcore.dll"};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string BaseName(const std::string& path) {
    const std::size_t cut = path.find_last_of('\\');
    return Lower(cut == std::string::npos ? path : path.substr(cut + 1));
}

// Every module of the process, by full path.
std::vector<std::string> ModulesOf(DWORD processId) {
    std::vector<std::string> paths;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (!process) return paths;
    std::vector<HMODULE> modules(1024);
    DWORD needed = 0;
    if (EnumProcessModules(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed)) {
        modules.resize(std::min<std::size_t>(needed / sizeof(HMODULE), modules.size()));
        for (HMODULE module : modules) {
            char path[MAX_PATH * 2] = {};
            if (GetModuleFileNameExA(process, module, path, sizeof path)) paths.push_back(path);
        }
    }
    CloseHandle(process);
    return paths;
}

// Start, switch answering Yes to the table, About box, restore; the modules before closing.
std::vector<std::string> FullRun(const CToolSetup& setup) {
    std::vector<std::string> modules;
    CShellAssociation shell;
    CProgramRun run(setup.m_strExe);
    if (!run.WaitForDialog()) {
        ADD_FAILURE() << "no dialog";
        return modules;
    }
    run.Click(IDC_SWITCH_BUTTON);
    auto question = run.WaitForOwned(kAppTitle);
    EXPECT_TRUE(question && question->text == kText119) << "no question after the switch";
    if (question) {
        EXPECT_TRUE(run.Answer(*question, IDYES));
    }
    EXPECT_EQ(shell.WaitForReceived(1).size(), 1u) << "the table did not open";
    EXPECT_TRUE(WaitUntil([&] { return run.IsEnabled(IDC_RESTORE_BUTTON); })) << "the switch did not end";
    PostMessageA(run.Dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    if (auto about = run.WaitForOwned(kAboutTitle))
        EXPECT_TRUE(run.Answer(*about, IDOK));
    else
        ADD_FAILURE() << "no About box";
    run.ClickAfterRun(IDC_RESTORE_BUTTON);
    auto done = run.WaitForOwned(kAppTitle);
    EXPECT_TRUE(done && done->text == kText114) << "no box after the restore";
    modules = ModulesOf(run.ProcessId());
    if (done) run.Answer(*done, IDOK);
    PostMessageA(run.Dialog(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.WaitForExit(15000)) << "the program did not end";
    return modules;
}

// Modules of the run that Wine names by a file in the program folder (the program aside). For a
// builtin DLL that is only the name: Wine runs its own code under the name of a file it found.
std::vector<std::string> FromProgramFolder(const std::vector<std::string>& modules, const CToolSetup& setup) {
    std::vector<std::string> found;
    const std::string folder = Lower(setup.m_strProgramFolder + "\\");
    for (const std::string& path : modules) {
        const std::string lower = Lower(path);
        if (lower.rfind(folder, 0) == 0 && BaseName(lower) != BaseName(setup.m_strExe))
            found.push_back(BaseName(lower));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Plants the probe under every name the first run loaded and the lazy names; returns the names.
std::set<std::string> Plant(const CToolSetup& setup, const std::vector<std::string>& loaded) {
    std::set<std::string> names(std::begin(kLazyNames), std::end(kLazyNames));
    for (const std::string& path : loaded)
        if (Lower(path).find(".dll") != std::string::npos) names.insert(BaseName(path));
    std::set<std::string> planted;
    const std::string probe = WindowsPathOf(TESSIVAL_PLANTED_DLL);
    for (const std::string& name : names) {
        if (kWineLoaderResolves.count(name)) continue;
        EXPECT_TRUE(CopyFileA(probe.c_str(), (setup.m_strProgramFolder + "\\" + name).c_str(), FALSE)) << name;
        planted.insert(name);
    }
    return planted;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

// Wine prefers its builtin DLLs to any file of the same name, so a planted copy never runs
// unless the DLL is set to load natively first, as every DLL does on Windows. For the lazily
// loaded names it is, in both runs: then the search path alone decides.
std::string NativeFirstOverrides() {
    std::string names;
    for (const char* name : kLazyNames) {
        const std::string base(name);
        if (!names.empty()) names += ',';
        names.append(base, 0, base.size() - 4);
    }
    return "mscoree,mshtml=;" + names + "=n,b";
}

// The planted copies that ran in a full run of exe with a copy planted under every name.
std::vector<std::string> PlantedCopiesThatRan(const char* exe, const char* build) {
    char old[2048] = {};
    const DWORD had = GetEnvironmentVariableA("WINEDLLOVERRIDES", old, sizeof old);
    SetEnvironmentVariableA("WINEDLLOVERRIDES", NativeFirstOverrides().c_str());
    struct CRestore {
        const char* value;
        ~CRestore() { SetEnvironmentVariableA("WINEDLLOVERRIDES", value); }
    } restore{had ? old : nullptr};
    CToolSetup setup;
    if (!CopyFileA(WindowsPathOf(exe).c_str(), setup.m_strExe.c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy " << exe;
        return {};
    }
    const std::vector<std::string> clean = FullRun(setup);
    if (clean.empty()) {
        ADD_FAILURE() << "no module list";
        return {};
    }
    const std::vector<std::string> cleanLocal = FromProgramFolder(clean, setup);
    setup.RemoveBackup();
    const std::set<std::string> planted = Plant(setup, clean);
    const std::vector<std::string> modules = FullRun(setup);
    EXPECT_FALSE(modules.empty()) << "no module list with the planted copies";
    std::vector<std::string> all;
    for (const std::string& path : modules) all.push_back(BaseName(path));
    // Which copies ran: each appended its path to planted.log.
    std::vector<std::string> ran;
    const std::string log = ReadBytes(setup.m_strProgramFolder + "\\planted.log").value_or("");
    for (std::size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2)
        ran.push_back(BaseName(log.substr(start, end - start)));
    std::sort(ran.begin(), ran.end());
    ran.erase(std::unique(ran.begin(), ran.end()), ran.end());
    std::printf("%s: %zu modules: %s\n", build, all.size(), Joined(all).c_str());
    std::printf("%s: named from the program folder: without plants [%s], with %zu planted [%s]\n", build,
                Joined(cleanLocal).c_str(), planted.size(), Joined(FromProgramFolder(modules, setup)).c_str());
    std::printf("%s: planted copies that ran: [%s]\n", build, Joined(ran).c_str());
    return ran;
}

TEST(DllPlanting, TheProgramLoadsNoPlantedCopyThatAControlBuildLoads) {
    const std::vector<std::string> control = PlantedCopiesThatRan(TESSIVAL_CONTROL_EXE, "control");
    if (HasFailure()) return;
    if (control.empty())
        // Measured under Wine 8: it runs its builtin DLLs under the names of the planted files
        // (the module list above names them from the program folder) and never the planted
        // code, even with native-first overrides for the lazily loaded names. There no planted
        // copy runs whatever the program does, so the hardened run would pass unseen.
        GTEST_SKIP() << "the control build without the closed search path ran no planted copy here (Wine runs "
                        "its builtin DLLs under the planted names), so the hardened program's run cannot fail";
    EXPECT_EQ(PlantedCopiesThatRan(TESSIVAL_EXE, "hardened"), std::vector<std::string>{})
        << "planted copies were loaded";
}

} // namespace
} // namespace tessival::test
