// The record of what the tool wrote, in memory and on disk, against a plain model of it: a map
// from each size and folded name to the target's entries in the order they came. Random runs of
// adds, removals and drops of unknown entries must leave the same entries, and write the same file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "files/written_record.h"
#include "support/test_folder.h"
#include "win/code_page.h"

namespace tessival {
namespace {

using test::CTestFolder;

// Kept simple on purpose of comparison: linear searches and copies, no state beyond the map. It
// folds names with the same FoldFileName as the code around the record, so it checks how entries
// are grouped and kept, not the folding itself.
struct CModel {
    struct CTarget {
        std::size_t size = 0;
        std::string name;
        std::vector<CWrittenFile> files;
    };
    // The map's order is also the order of lines in the file: size 0 before size 1, then folded
    // names byte by byte. '_' lies between 'Z' and 'a' in ASCII, so the place of "_.bmp" among the
    // letters depends on the case that names are folded to.
    std::map<std::pair<std::size_t, std::string>, CTarget> targets;

    void Add(std::size_t size, const std::string& name, const CWrittenFile& file) {
        CTarget& target = targets[{size, FoldFileName(name)}];
        target.size = size;
        // Set before the search for a duplicate, so the last spelling added wins even when the
        // entry itself is not new: adding one file under "1.bmp" and then "1.BMP" leaves one
        // entry, written as "1.BMP".
        target.name = name;
        for (const CWrittenFile& had : target.files)
            if (had == file) return;
        // A new entry goes last and a duplicate returns above, so an entry added again keeps its
        // first place.
        target.files.push_back(file);
    }
    template <typename Drop>
    void Erase(std::size_t size, const std::string& name, Drop drop) {
        const auto it = targets.find({size, FoldFileName(name)});
        if (it == targets.end()) return;
        std::erase_if(it->second.files, drop);
        // A target without entries must go, since the test compares targets.empty() with the
        // record's Empty(). Its spelling goes with it.
        if (it->second.files.empty()) targets.erase(it);
    }
    std::vector<CWrittenFile> Find(std::size_t size, const std::string& name) const {
        const auto it = targets.find({size, FoldFileName(name)});
        return it == targets.end() ? std::vector<CWrittenFile>{} : it->second.files;
    }
    // Builds the whole expected file. For size 0 and "ab.bmp", an entry with m_nSize 2, m_nTime 10
    // and m_nSum 21 gives the tab-separated fields 16, 2, 000000000000000a, 0000000000000015,
    // ab.bmp.
    std::string Text(bool inProgress, bool complete) const {
        std::string text = "TessivalWritten 1\r\n";
        text += inProgress ? "state\tin-progress\r\n" : "state\tdone\r\n";
        text += complete ? "complete\tyes\r\n" : "complete\tno\r\n";
        std::size_t files = 0;
        for (const auto& [key, target] : targets) {
            for (const CWrittenFile& file : target.files) {
                char line[128];
                // The buffer holds only the number fields, at most 41 characters here. The name is
                // appended to the string directly, so its length does not matter.
                std::snprintf(line, sizeof line, "%s\t%llu\t%016llx\t", target.size == 0 ? "16" : "24",
                              static_cast<unsigned long long>(file.m_nSize),
                              static_cast<unsigned long long>(file.m_nTime));
                text += line;
                if (file.m_bKnown) {
                    std::snprintf(line, sizeof line, "%016llx", static_cast<unsigned long long>(file.m_nSum));
                    text += line;
                } else {
                    text += "-";
                }
                text += "\t" + target.name + "\r\n";
                // Counts entries, not targets: a target with two entries adds two lines and two to
                // the end line.
                ++files;
            }
        }
        return text + "end\t" + std::to_string(files) + "\r\n";
    }
};

// Copies the range that Find returns into a vector, so that it compares with the model's in
// content and order.
std::vector<CWrittenFile> Entries(const CWrittenFiles& files) {
    std::vector<CWrittenFile> entries;
    for (const CWrittenFile& file : files) entries.push_back(file);
    return entries;
}

TEST(WrittenRecordEntries, RandomRunsMatchTheModelInMemoryAndOnDisk) {
    const CTestFolder folder;
    const std::string path = folder / "v5.0_Written.lst";
    // Few names, in several spellings, and few contents: targets meet their entries again often.
    const std::vector<std::string> names = {"1.bmp", "1.BMP",        "ab.bmp",       "AB.bmp", "Ab.BMP",
                                            "_.bmp", "\x83\x61.bmp", "\x83\x41.bmp", "z9.bmp", "Z9.bmp"};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // The standard fixes mt19937's sequence for a seed, and pick uses a plain remainder
        // instead of a library distribution, so a reported seed and step can be run again.
        std::mt19937 random(seed);
        const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        CWrittenRecord record;
        CModel model;
        for (int step = 0; step < 400; ++step) {
            const std::size_t size = pick(2);
            const std::string& name = names[pick(names.size())];
            // An unknown entry has no checksum (the file says "-").
            const bool known = pick(3) != 0;
            // Braces evaluate from left to right, which keeps the order of the picks fixed. Only
            // 12 known and 6 unknown entries are possible, so duplicates and successful removals
            // are frequent.
            const CWrittenFile file{pick(3), pick(2) + 10, known ? pick(2) + 20 : 0, known};
            // Half of the steps add, a quarter remove one entry and a quarter drop the unknown
            // ones.
            switch (pick(4)) {
            case 0:
            case 1:
                record.Add(size, name, file);
                model.Add(size, name, file);
                break;
            case 2:
                record.Remove(size, name, file);
                model.Erase(size, name, [&](const CWrittenFile& had) { return had == file; });
                break;
            case 3:
                record.DropUnknown(size, name);
                model.Erase(size, name, [](const CWrittenFile& had) { return !had.m_bKnown; });
                break;
            }
            // Looks up every spelling in both sizes after each step, so a change that reaches the
            // wrong target shows at the step that made it.
            for (const std::string& other : names)
                for (std::size_t s = 0; s < 2; ++s)
                    ASSERT_EQ(Entries(record.Find(s, other)), model.Find(s, other))
                        << "seed " << seed << ", step " << step << ": " << other;
            ASSERT_EQ(record.Empty(), model.targets.empty()) << "seed " << seed << ", step " << step;
        }
        // The two remainders give all four pairs of flags over the seeds: 1, 2, 3 and 6 already
        // cover them.
        record.m_bInProgress = seed % 2 == 0;
        record.m_bComplete = seed % 3 != 0;
        // Each seed writes to the same path, so the file of the seed before must be replaced
        // whole, even when it was longer.
        ASSERT_EQ(record.Write(path, nullptr, nullptr), static_cast<DWORD>(ERROR_SUCCESS));
        const std::string expected = model.Text(record.m_bInProgress, record.m_bComplete);
        ASSERT_EQ(test::ReadBytes(path), expected) << "seed " << seed;

        // Read back and written again: the same bytes.
        CWrittenRecord read;
        ASSERT_EQ(read.Read(path, nullptr, nullptr), ListState::kGood) << "seed " << seed;
        EXPECT_EQ(read.m_bInProgress, record.m_bInProgress);
        EXPECT_EQ(read.m_bComplete, record.m_bComplete);
        ASSERT_EQ(read.Write(path, nullptr, nullptr), static_cast<DWORD>(ERROR_SUCCESS));
        ASSERT_EQ(test::ReadBytes(path), expected) << "seed " << seed;
    }
}

// A record of many targets, written a piece at a time: every line is there, in order.
TEST(WrittenRecordEntries, LargeRecordRoundTrips) {
    const CTestFolder folder;
    const std::string path = folder / "v5.0_Written.lst";
    CWrittenRecord record;
    CModel model;
    constexpr int kTargets = 30000;
    // Targets are added from the highest name down, so the order in the file cannot come from the
    // order of adding. The names all have six digits, so their text order is their number order.
    for (int i = kTargets - 1; i >= 0; --i) {
        const std::string name = std::to_string(200000 + i) + ".bmp";
        const CWrittenFile file{1782, static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(i) * 7919, true};
        // Even numbers go to size 0 and odd ones to size 1, so the file lists 200000, 200002 and
        // so on before 200001.
        record.Add(static_cast<std::size_t>(i % 2), name, file);
        model.Add(static_cast<std::size_t>(i % 2), name, file);
    }
    ASSERT_EQ(record.Write(path, nullptr, nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    // The flags were not set on the record, so this also expects a new one to be complete and not
    // in progress.
    const std::string expected = model.Text(false, true);
    EXPECT_EQ(test::ReadBytes(path), expected);
    CWrittenRecord read;
    ASSERT_EQ(read.Read(path, nullptr, nullptr), ListState::kGood);
    // 200001 comes from i = 1 and so belongs to size 1. It is found under another case of letters,
    // and the next check finds nothing for the same name in size 0.
    EXPECT_EQ(Entries(read.Find(1, "200001.BMP")), model.Find(1, "200001.bmp"));
    EXPECT_TRUE(Entries(read.Find(0, "200001.bmp")).empty());
}

} // namespace
} // namespace tessival
