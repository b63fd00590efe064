// The demo's helper, run under Wine by scripts/demo.sh:
//   tessival_demo install PROGRAM_FOLDER DRAWING_FOLDER   writes the demo installation once
//                                                        (the registry values every time)
//   tessival_demo question    clicks the switch button of the running tool, waits for the table
//                             question and prints the rectangle around dialog and box
//   tessival_demo answer-no   answers the question No and prints the dialog's rectangle once
//                             the run is over
//   tessival_demo about       opens the About box and prints the rectangle around both
//   tessival_demo close       ends the About box and the tool
// Rectangles are printed as "WIDTHxHEIGHT+X+Y", ready for a screenshot's crop.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "e2e/driver.h"
#include "e2e/fixture.h"
#include "files/registry_record.h"
#include "resource.h"
#include "support/test_folder.h"

using namespace tessival::test;

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "tessival_demo: %s\n", what);
    return 1;
}

void PrintRect(RECT r, int margin = 8) {
    std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left + 2 * margin, r.bottom - r.top + 2 * margin,
                std::max(0L, r.left - margin), std::max(0L, r.top - margin));
}

RECT Union(HWND a, HWND b) {
    RECT ra{}, rb{}, both{};
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    UnionRect(&both, &ra, &rb);
    return both;
}

int Install(const std::string& programFolder, const std::string& drawingFolder) {
    CInstallation install;
    install.programFolder = programFolder;
    install.drawingFolder = drawingFolder;
    install.rows = DemoRows();
    // The last row names an old-look bitmap that is not there: the log and the table show it.
    install.missingOldIds = {install.rows.back().oldId};
    install.extraNewIds = {"09001", "09002", "09003"};
    if (GetFileAttributesA((programFolder + "\\IconIDMap.csv").c_str()) == INVALID_FILE_ATTRIBUTES) {
        install.WriteFiles();
        // A new demo installation has never been switched: no record of an earlier one may stop it.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, tessival::kRecordKey);
    }
    install.WriteRegistry();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "install" && argc == 4) return Install(argv[2], argv[3]);

    auto run = CProgramRun::Attach();
    if (!run) return Fail("the tool's dialog did not appear");

    if (command == "question") {
        run->Click(IDC_SWITCH_BUTTON);
        auto box = run->WaitForOwned(kAppTitle);
        if (!box) return Fail("no question");
        PrintRect(Union(run->Dialog(), box->hWnd));
        return 0;
    }
    if (command == "answer-no") {
        auto box = run->WaitForOwned(kAppTitle, 5000);
        if (!box || !run->Answer(*box, IDNO)) return Fail("no question to answer");
        if (!WaitUntil([&] { return run->IsEnabled(IDC_SWITCH_BUTTON); })) return Fail("the run did not end");
        run->Flush();
        PrintRect(run->DialogRect());
        return 0;
    }
    if (command == "answer-ok") {
        auto box = run->WaitForOwned(kAppTitle, 5000);
        if (!box || !run->Answer(*box, IDOK)) return Fail("no box to answer");
        if (!WaitUntil([&] { return run->IsEnabled(IDC_SWITCH_BUTTON); })) return Fail("the run did not end");
        return 0;
    }
    if (command == "about") {
        PostMessageA(run->Dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        auto about = run->WaitForOwned(kAboutTitle);
        if (!about) return Fail("no About box");
        PrintRect(Union(run->Dialog(), about->hWnd));
        return 0;
    }
    if (command == "close") {
        if (auto about = run->WaitForOwned(kAboutTitle, 1000)) run->Answer(*about, IDOK);
        for (int attempt = 0; attempt < 40 && run->IsRunning(); ++attempt) {
            PostMessageA(run->Dialog(), WM_CLOSE, 0, 0);
            run->WaitForExit(500);
        }
        return run->IsRunning() ? Fail("the tool did not close") : 0;
    }
    return Fail("usage: tessival_demo install PROGRAM DRAWING | question | answer-no | answer-ok | about | close");
}
