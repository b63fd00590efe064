// The backup's list in memory and on disk: entries added in any order are written in the order of
// their folded names, a later entry takes an earlier one's place, and lookups ignore ASCII case.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/backup_list.h"
#include "support/test_folder.h"
#include "win/code_page.h"

namespace tessival {
namespace {

using test::CTestFolder;

CListedFile Listed(const std::string& name, std::uint64_t size, std::uint64_t sum, bool lost = false) {
    CListedFile file;
    file.m_strName = name;
    file.m_nSize = size;
    file.m_nSum = sum;
    file.m_bLost = lost;
    return file;
}

TEST(BackupList, AddsInAnyOrderWriteTheFileInFoldedOrder) {
    const CTestFolder folder;
    CBackupList list;
    // Out of order, a name given again in another case (the later one stays), and a lost file.
    list.Add(Listed("b.bmp", 3, 0x33));
    list.Add(Listed("A.bmp", 1, 0x11));
    list.Add(Listed("_x.bmp", 9, 0x99, true));
    list.Add(Listed("a.BMP", 2, 0x22));
    list.Add(Listed("C.bmp", 4, 0x44));
    ASSERT_EQ(list.Size(), 4u);
    ASSERT_EQ(list.Write(folder.Path(), nullptr, nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(test::ReadBytes(folder / kBackupListFile), "TessivalBackupList 1\r\n"
                                                         "2\t0000000000000022\ta.BMP\r\n"
                                                         "3\t0000000000000033\tb.bmp\r\n"
                                                         "4\t0000000000000044\tC.bmp\r\n"
                                                         "-\t-\t_x.bmp\r\n"
                                                         "end\t4\r\n");

    CBackupList read;
    ASSERT_EQ(read.Read(folder.Path()), ListState::kGood);
    ASSERT_EQ(read.Size(), 4u);
    const CListedFile* a = read.Find("A.bmp");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_strName, "a.BMP");
    EXPECT_EQ(a->m_nSum, 0x22u);
    EXPECT_EQ(read.Find("c.BMP")->m_nSize, 4u);
    EXPECT_TRUE(read.Find("_X.BMP")->m_bLost);
    EXPECT_EQ(read.Find("d.bmp"), nullptr);
    EXPECT_EQ(read.Find("a.bm"), nullptr);

    // A name listed twice is a damaged list, in whatever case and place the second stands.
    test::WriteBytes(folder / kBackupListFile, "TessivalBackupList 1\r\n"
                                               "1\t0000000000000011\ta.bmp\r\n"
                                               "2\t0000000000000022\tb.bmp\r\n"
                                               "1\t0000000000000011\tA.BMP\r\n"
                                               "end\t3\r\n");
    EXPECT_EQ(read.Read(folder.Path()), ListState::kDamaged);
    EXPECT_EQ(read.Size(), 0u);
}

// Many names added in a shuffled order, some twice: the list holds each name once, with its last
// entry, in folded order, and threads that look names up at once all find them.
TEST(BackupList, ManyShuffledAddsAndLookupsFromThreads) {
    constexpr int kNames = 5000;
    std::vector<int> order;
    for (int i = 0; i < kNames; ++i) order.push_back(i);
    for (int i = 0; i < kNames; i += 7) order.push_back(i); // given again, later
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<int> times(kNames);
    CBackupList list;
    for (const int i : order) list.Add(Listed((i % 2 ? "n" : "N") + std::to_string(i) + ".bmp", i, ++times[i]));

    std::vector<int> misses(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < misses.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = static_cast<int>(t); i < kNames; i += 2) {
                const CListedFile* entry = list.Find("n" + std::to_string(i) + ".BMP");
                const bool right = entry && entry->m_nSize == static_cast<std::uint64_t>(i) &&
                                   entry->m_nSum == static_cast<std::uint64_t>(times[i]);
                misses[t] += !right;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const int missed : misses) EXPECT_EQ(missed, 0);

    ASSERT_EQ(list.Size(), static_cast<std::size_t>(kNames));
    std::vector<std::string> names;
    for (const CListedFile& file : list) names.push_back(FoldFileName(file.m_strName));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());

    // A copy holds the same entries, and changes to it leave the original alone.
    CBackupList copy = list;
    copy.Add(Listed("N1.BMP", 99, 99));
    EXPECT_EQ(copy.Find("n1.bmp")->m_nSize, 99u);
    EXPECT_EQ(list.Find("n1.bmp")->m_nSize, 1u);
}

} // namespace
} // namespace tessival
