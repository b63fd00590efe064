// The time resolution of a volume by its file system and drive type, and when two last-write
// times agree there.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/test_folder.h"
#include "win/volume_times.h"

namespace tessival {
namespace {

constexpr std::uint64_t kSecond = kTicksPerSecond;
// The second is odd and the fraction is not zero, so rounding to an even second can move this time
// either way: down 1.4571234 s to 13:21:32, or up 0.5428766 s to 13:21:34.
constexpr std::uint64_t kT = 133'604'256'934'571'234ull; // 2024-05-17 13:21:33.4571234 UTC

TEST(VolumeTimes, TimesAgreeWithinWhatTheFileSystemKeeps) {
    struct Case {
        const char* name;
        const char* fileSystem;
        // True outweighs the file system's name: "NTFS" with equal times must still give no match.
        bool remote;
        std::uint64_t other; // the time the copy shows
        bool same;
    } cases[] = {
        {"NTFS keeps the time exactly", "NTFS", false, kT, true},
        {"NTFS: 100 ns apart is another time", "NTFS", false, kT + 1, false},
        {"ReFS as NTFS", "ReFS", false, kT - 1, false},
        {"FAT32 rounds down to an even second", "FAT32", false, kT - 1 * kSecond - 4'571'234, true},
        {"FAT32 rounds up", "FAT32", false, kT + 5'428'766, true},
        {"FAT32: 2 s apart is another time", "FAT32", false, kT + 2 * kSecond, false},
        {"FAT as FAT32, in any case of letters", "fat", false, kT - 19'999'999, true},
        {"exFAT keeps 10 ms", "exFAT", false, kT - 71'234, true},
        {"exFAT: 10 ms apart is another time", "exFAT", false, kT + kSecond / 100, false},
        {"a network drive: even an equal time says nothing", "NTFS", true, kT, false},
        {"a network drive of unknown file system", "", true, kT, false},
        {"an unknown file system as NTFS", "", false, kT, true},
    };
    for (const Case& c : cases) {
        const CTimeResolution resolution = TimeResolutionOfVolume(c.fileSystem, c.remote);
        EXPECT_EQ(SameLastWrite(kT, c.other, resolution), c.same) << c.name;
        // The times are unsigned, so a plain subtraction would wrap in one of the two orders. The
        // answer must not depend on which side is the copy.
        EXPECT_EQ(SameLastWrite(c.other, kT, resolution), c.same) << c.name << ", the other way round";
    }
}

TEST(VolumeTimes, TheCoarserVolumeDecides) {
    const CTimeResolution ntfs = TimeResolutionOfVolume("NTFS", false);
    const CTimeResolution fat = TimeResolutionOfVolume("FAT32", false);
    const CTimeResolution share = TimeResolutionOfVolume("NTFS", true);
    // One second is far past the single tick of NTFS but inside the 2 s of FAT32, so a match shows
    // that the wider window was taken, whichever argument holds it.
    EXPECT_TRUE(SameLastWrite(kT, kT + kSecond, Coarser(ntfs, fat)));
    EXPECT_TRUE(SameLastWrite(kT, kT + kSecond, Coarser(fat, ntfs)));
    // A volume whose times say nothing outweighs a wide window: even equal times fail.
    EXPECT_FALSE(SameLastWrite(kT, kT, Coarser(fat, share)));
    EXPECT_FALSE(SameLastWrite(kT, kT + 1, Coarser(ntfs, ntfs)));
}

TEST(VolumeTimes, AFolderOfTheSystemDriveIsExact) {
    test::CTestFolder folder{"times"};
    const CTimeResolution resolution = TimeResolutionOf(folder.Path());
    EXPECT_TRUE(resolution.m_bComparable);
    EXPECT_EQ(resolution.m_nTicks, 1u) << "the test folder's drive should be NTFS (Wine names every drive so)";
    // Neither level of this path exists, yet it must get the resolution of the drive it would be
    // created on.
    EXPECT_EQ(TimeResolutionOf(folder / "not there\\below").m_nTicks, 1u);
}

} // namespace
} // namespace tessival
