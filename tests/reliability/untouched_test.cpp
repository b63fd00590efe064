// Nothing outside the tool's own places changes: a listing with a hash of every file on the
// prefix's drive C:, taken before and after a switch, a restore and a switch, differs only in the
// program folder's own files (KELO2 and its backups, the log, the history, the table) and in the
// installed bitmaps that the map names. The registry's HKEY_LOCAL_MACHINE\SOFTWARE (the 32-bit view the tool
// sees) is listed the same way and may differ only below the tool's own key. The test runs alone,
// so no other test's files or values move meanwhile.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "win/handles.h"
#include "files/registry_record.h"
#include "reliability/reliability_support.h"
#include "resource.h"

namespace tessival::test {
namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Every value below HKEY_LOCAL_MACHINE\path: "path\name" -> its type and bytes. A link key is
// listed as itself and not followed: Wine links the two views' keys to each other.
void ListValues(const std::string& path, std::map<std::string, std::string>& out) {
    CUniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ, key.put()) != ERROR_SUCCESS)
        return;
    std::vector<char> name(16384);
    std::vector<BYTE> data(1 << 16);
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size()), type = 0;
        const LONG status = RegEnumValueA(key.get(), i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) {
            out[path + "\\" + std::string(name.data(), nameSize)] = "(unreadable)";
            continue;
        }
        out[path + "\\" + std::string(name.data(), nameSize)] =
            std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data.data()), dataSize);
    }
    std::vector<std::string> subKeys;
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        if (RegEnumKeyExA(key.get(), i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subKeys.emplace_back(name.data(), nameSize);
    }
    key.reset();
    for (const std::string& sub : subKeys) ListValues(path + "\\" + sub, out);
}

TEST(Untouched, ASwitchRestoreSwitchCycleChangesOnlyTheToolsOwnFilesAndTheMappedBitmaps) {
    CSetupOptions options;
    options.rows = 40;
    options.extraInstalled = 5;
    options.missingEvery = 8; // so the log is written too
    options.programFolderName = "ツール表示";
    CToolSetup setup(options);

    const double started = NowMs();
    const auto before = HashTree("C:\\");
    const double listed = NowMs();
    std::map<std::string, std::string> valuesBefore, valuesAfter;
    ListValues("SOFTWARE", valuesBefore);
    std::printf("[untouched] %zu values below HKLM\\SOFTWARE listed in %.1f s\n", valuesBefore.size(),
                (NowMs() - listed) / 1000);
    std::fflush(stdout);
    {
        CTool tool(setup);
        ASSERT_TRUE(tool.Started());
        ASSERT_EQ(WithoutMissingLine(tool.RunToEnd(IDC_SWITCH_BUTTON)), kText119);
        ASSERT_EQ(tool.RunToEnd(IDC_RESTORE_BUTTON), kText114);
        ASSERT_EQ(WithoutMissingLine(tool.RunToEnd(IDC_SWITCH_BUTTON)), kText119);
        ASSERT_TRUE(tool.Close());
    }
    const auto after = HashTree("C:\\");
    ListValues("SOFTWARE", valuesAfter);
    std::printf("[untouched] %zu files on C: listed and hashed in %.1f s\n", before.size(), (listed - started) / 1000);

    // The tool's own files: everything below KELO2, the log, the history and the table.
    const std::string kelo2 = setup.m_strProgramFolder + "\\KELO2\\";
    const std::string history = setup.m_strProgramFolder + "\\TessivalHistory.log";
    auto own = [&](const std::string& path) {
        return StartsWith(path, kelo2) || path == setup.Log() || path == setup.Table() || path == history;
    };
    // The installed bitmaps the map switches (rows whose old-look bitmap exists).
    auto mapped = [&](const std::string& path) {
        for (int s = 0; s < 2; ++s)
            for (const auto& entry : setup.m_oldLook[s])
                if (path == setup.InstalledFolder(s == 0 ? 16 : 24) + "\\" + entry.first) return true;
        return false;
    };

    std::vector<std::string> unexpected;
    int ownSeen = 0, mappedChanged = 0;
    for (const auto& [path, entry] : after) {
        const auto was = before.find(path);
        const bool same = was != before.end() && was->second == entry;
        if (own(path)) {
            ++ownSeen;
        } else if (!same && mapped(path)) {
            ++mappedChanged;
        } else if (!same) {
            unexpected.push_back((was == before.end() ? "added: " : "changed: ") + path);
        }
    }
    for (const auto& [path, entry] : before)
        if (!after.count(path)) unexpected.push_back("removed: " + path);

    // The registry: only the tool's own record, which a switch writes.
    const std::string ownKey = std::string(kRecordKey) + "\\";
    int ownValues = 0;
    for (const auto& [path, value] : valuesAfter) {
        const auto was = valuesBefore.find(path);
        if (StartsWith(path, ownKey)) {
            ++ownValues;
        } else if (was == valuesBefore.end() || was->second != value) {
            unexpected.push_back((was == valuesBefore.end() ? "added: HKLM\\" : "changed: HKLM\\") + path);
        }
    }
    for (const auto& [path, value] : valuesBefore)
        if (!valuesAfter.count(path)) unexpected.push_back("removed: HKLM\\" + path);
    EXPECT_EQ(ownValues, 2) << "the record's two values";
    EXPECT_EQ(valuesAfter[RecordKeyOf(setup.m_strVersion) + "\\" + kBackupFolderValue],
              std::string("1:") + setup.m_strProgramFolder + "\\KELO2" + '\0');

    EXPECT_EQ(unexpected, std::vector<std::string>{});
    // The check saw the changes it allows: the mapped bitmaps of both sizes, the backup, log and table.
    EXPECT_EQ(mappedChanged, static_cast<int>(setup.m_oldLook[0].size() + setup.m_oldLook[1].size()));
    // The backup's bitmaps and its two lists, the record of what the tool wrote, the log, the history
    // and the table.
    EXPECT_EQ(ownSeen, static_cast<int>(setup.m_originals[0].size() + setup.m_originals[1].size()) + 2 + 1 + 3);
    std::printf("[untouched] %zu files before, %zu after; %d mapped bitmaps changed, %d files of the tool's own, "
                "%zu elsewhere changed; %zu registry values, %d of them the tool's record\n",
                before.size(), after.size(), mappedChanged, ownSeen, unexpected.size(), valuesAfter.size(), ownValues);
}

} // namespace
} // namespace tessival::test
