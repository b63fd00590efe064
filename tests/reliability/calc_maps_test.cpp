// Maps as LibreOffice Calc writes them: one sheet (tests/reliability/calc/map.fods), exported by
// Calc itself in Shift-JIS, UTF-8 and UTF-16, with every text cell quoted and without
// (tests/reliability/calc/export.sh), and each export switched by the real program with /switch.
// Every export must switch the same rows and show the same names.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace tessival::test {
namespace {

constexpr DWORD kRunLimitMs = 120000;

using CCells = std::vector<std::string>;

// The text cells of the comparison table's rows (old ID, old name, new ID, new name), as written.
std::vector<CCells> TableRows(const std::string& table) {
    std::vector<CCells> rows;
    for (std::size_t tr = table.find("<TR><TD><IMG"); tr != std::string::npos;
         tr = table.find("<TR><TD><IMG", tr + 1)) {
        const std::size_t end = table.find("</TR>", tr);
        CCells cells;
        for (std::size_t td = table.find("<TD>", tr); td < end; td = table.find("<TD>", td + 1)) {
            const std::size_t close = table.find("</TD>", td);
            const std::string cell = table.substr(td + 4, close - td - 4);
            if (cell.rfind("<IMG", 0) != 0) cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

TEST(CalcMaps, EveryEncodingAndQuotingSwitchesTheSameRows) {
    const char* exported = std::getenv("TESSIVAL_CALC_MAPS");
    ASSERT_NE(exported, nullptr) << "TESSIVAL_CALC_MAPS names no folder of Calc's exports";
    const std::string folder = WindowsPathOf(exported);
    // The sheet's rows, as the program reads them: a blank row and a row of ="" are passed over.
    const std::vector<CCells> expectedTable = {
        {"1000", "線分", "02000", "線分"},
        {"1001", "円弧,中心", "02001", "寸法&quot;水平&quot;"},
        {"1002", "線 分", "02002", "表示"},
        {"1005", "円", "02005", "円"},
    };
    const std::vector<std::string> switched = {"02000.bmp", "02001.bmp", "02002.bmp", "02005.bmp"};
    for (const char* name : {"sjis-plain", "sjis-quoted", "utf8-plain", "utf8-quoted", "utf16-plain", "utf16-quoted"}) {
        SCOPED_TRACE(name);
        CSetupOptions options;
        options.rows = 6;
        options.extraInstalled = 0;
        CToolSetup s(options);
        // Row 7's old ID was typed 01004 into a number cell, which keeps 1004: the old-look
        // bitmap has the zero, so that row's bitmap is not found.
        for (int size : {16, 24}) {
            const std::string folder16 = s.OldLookFolder(size);
            ASSERT_TRUE(MoveFileA((folder16 + "\\1004.bmp").c_str(), (folder16 + "\\01004.bmp").c_str()));
        }
        const std::optional<std::string> map = ReadBytes(folder + "\\" + name + ".csv");
        ASSERT_TRUE(map) << "no export " << name << " in " << folder;
        WriteBytes(s.Map(), *map);

        CCommandLineRun run(s.m_strExe, "/switch");
        EXPECT_EQ(run.WaitForExit(kRunLimitMs), std::optional<DWORD>(1)) << "some bitmaps not found: code 1";

        for (int i = 0; i < 2; ++i) {
            const int size = i == 0 ? 16 : 24;
            const CFolderBytes installed = ReadFolder(s.InstalledFolder(size));
            for (const auto& [file, original] : s.m_originals[i]) {
                const bool isSwitched = std::find(switched.begin(), switched.end(), file) != switched.end();
                EXPECT_EQ(installed.at(file), isSwitched ? s.m_oldLook[i].at(file) : original) << size << " " << file;
            }
        }
        const std::optional<std::string> table = ReadBytes(s.Table());
        ASSERT_TRUE(table);
        EXPECT_EQ(TableRows(*table), expectedTable);
        const std::string log = ReadBytes(s.Log()).value_or("");
        for (int size : {16, 24})
            EXPECT_NE(log.find(" : " + s.OldLookFolder(size) + "\\1004.bmpファイルが存在しません\r\n"),
                      std::string::npos)
                << log;
        // The summary after its time and computer name.
        EXPECT_NE(
            log.find(" KELOアイコンへの切り替え: 対応表 5行、コピー 8件、見つからない 2件、失敗 0件、終了コード 1\r\n"),
            std::string::npos)
            << log;
        EXPECT_NE(log.find("\r\n[/switch] "), std::string::npos) << log;
    }
}

} // namespace
} // namespace tessival::test
