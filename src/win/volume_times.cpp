// The time resolution of a folder's volume.
#include "win/volume_times.h"

#include <windows.h>

#include <vector>

#include "win/ansi_text.h"
#include "win/code_page.h"

namespace tessival {

CTimeResolution TimeResolutionOfVolume(const std::string& fileSystemName, bool remote) {
    // Checked before the name, so a network drive reporting NTFS or FAT is still not comparable.
    if (remote) return {0, false};
    const std::string name = FoldAsciiCase(fileSystemName, SystemLeadBytes());
    if (name == "FAT" || name == "FAT32") return {2 * kTicksPerSecond, true};
    if (name == "EXFAT") return {kTicksPerSecond / 100, true};
    // Any other name, NTFS or an empty one included, gets one tick: only equal times agree.
    return {};
}

CTimeResolution TimeResolutionOf(const std::string& path) {
    std::vector<char> root(path.size() + MAX_PATH + 1);
    if (!GetVolumePathNameA(path.c_str(), root.data(), static_cast<DWORD>(root.size()))) return {};
    const bool remote = GetDriveTypeA(root.data()) == DRIVE_REMOTE;
    char fileSystem[MAX_PATH + 1] = {};
    // A network drive that gives no file system name must still come out as not comparable, not as
    // exact.
    if (!GetVolumeInformationA(root.data(), nullptr, 0, nullptr, nullptr, nullptr, fileSystem, sizeof fileSystem))
        return remote ? TimeResolutionOfVolume("", true) : CTimeResolution{};
    return TimeResolutionOfVolume(fileSystem, remote);
}

CTimeResolution Coarser(const CTimeResolution& a, const CTimeResolution& b) {
    return {a.m_nTicks > b.m_nTicks ? a.m_nTicks : b.m_nTicks, a.m_bComparable && b.m_bComparable};
}

bool SameLastWrite(std::uint64_t a, std::uint64_t b, const CTimeResolution& resolution) {
    if (!resolution.m_bComparable) return false;
    // The smaller is taken from the larger because unsigned subtraction would wrap. The bound is
    // exclusive: on FAT, 19,999,999 ticks apart agree, 20,000,000 do not.
    return (a > b ? a - b : b - a) < resolution.m_nTicks;
}

} // namespace tessival
