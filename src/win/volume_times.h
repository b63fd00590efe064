// How finely a folder's file system keeps last-write times, and whether two times agree there.
// NTFS keeps them to 100 ns, so a copy carries its original's time exactly; FAT and FAT32 keep
// them to 2 s (in local time), exFAT to 10 ms, and a network drive may show a cached time for
// several seconds after a write, whatever its server's file system keeps.
#pragma once

#include <cstdint>
#include <string>

namespace tessival {

struct CTimeResolution {
    std::uint64_t m_nTicks = 1; // in 100 ns: two times closer than this may be one time
    bool m_bComparable = true;  // false: times say nothing here (a network drive)
};

inline constexpr std::uint64_t kTicksPerSecond = 10'000'000;

// The resolution of the volume that holds path (an existing file or folder): from the volume's
// drive type and file system name (GetVolumeInformation). Exact when the volume cannot be asked.
CTimeResolution TimeResolutionOf(const std::string& path);
// The resolution by a file system's name and whether the volume is a network drive.
CTimeResolution TimeResolutionOfVolume(const std::string& fileSystemName, bool remote);
// What a time copied from one volume to the other keeps: the coarser of the two.
CTimeResolution Coarser(const CTimeResolution& a, const CTimeResolution& b);

// True when last-write times a and b (FILETIMEs as numbers) may be one time where resolution
// holds: never where times are not comparable.
bool SameLastWrite(std::uint64_t a, std::uint64_t b, const CTimeResolution& resolution);

} // namespace tessival
