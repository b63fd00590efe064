// Whether the installation already shows the old look: the record's targets still holding what
// the tool wrote, or a majority of the map's pairs byte-equal.
#include "files/switched_look.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "files/backup_list.h"
#include "files/icon_sets.h"
#include "files/written_record.h"
#include "win/file_find.h"
#include "win/handles.h"
#include "win/path.h"
#include "win/volume_times.h"

namespace tessival {

namespace {

// Two files of the same bytes; false when either cannot be read.
bool SameBytes(const std::string& a, const std::string& b) {
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    CUniqueFile fa(
        CreateFileA(a.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    CUniqueFile fb(
        CreateFileA(b.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!fa || !fb) return false;
    // Bitmaps are a few kilobytes: one read each, with no allocation per pair.
    char ba[16 * 1024], bb[16 * 1024];
    for (;;) {
        DWORD ga = 0, gb = 0;
        if (!ReadFile(fa.get(), ba, sizeof ba, &ga, nullptr) || !ReadFile(fb.get(), bb, sizeof bb, &gb, nullptr) ||
            ga != gb)
            return false;
        if (ga == 0) return true;
        if (std::memcmp(ba, bb, ga) != 0) return false;
    }
}

// Whether path exists, and the size of the file there (none for a folder), from its attributes:
// a pair of other sizes is never equal, and needs no open.
bool SizeOf(const std::string& path, std::optional<ULONGLONG>& size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(StripTrailingSeparator(path).c_str(), GetFileExInfoStandard, &data)) return false;
    size.reset();
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

} // namespace

// KELOⅡ's own bitmaps are not the old look, so a byte-equal pair is one this tool wrote. A
// majority, and not any one pair, because a map may name icons that did not change between the
// generations; a switch by this tool makes every pair equal.
bool LooksSwitched(const CWorkContext& work) {
    // The pairs whose two bitmaps both exist, found by their attributes alone.
    struct CPair {
        std::string from, to;
        bool sameSize;
    };
    std::vector<CPair> pairs;
    for (const CFolderPair& size : SizeFolders(work.m_oldLookSet, work.m_installedSet)) {
        const std::string source = AddTrailingSeparator(size.m_strFrom);
        const std::string target = AddTrailingSeparator(size.m_strTo);
        for (const auto& record : work.m_records) {
            std::string from = BitmapPath(source, record->m_strOldId);
            std::string to = BitmapPath(target, record->m_strNewId);
            std::optional<ULONGLONG> fromSize, toSize;
            if (!SizeOf(from, fromSize) || !SizeOf(to, toSize)) continue;
            pairs.push_back({std::move(from), std::move(to), fromSize && fromSize == toSize});
        }
    }
    // Compared only until the answer is known: a first switch on an installation of 40 000 rows
    // would otherwise read every bitmap twice before its backup begins.
    const std::size_t needed = pairs.size() / 2 + 1; // equal pairs that make a majority
    std::size_t equal = 0, unequal = 0;
    for (const CPair& pair : pairs) {
        if (pair.sameSize && SameBytes(pair.from, pair.to)) {
            if (++equal == needed) return true;
        } else if (++unequal > pairs.size() - needed) {
            return false;
        }
    }
    return false;
}

bool WrittenStillInstalled(const CWorkContext& work) {
    CWrittenRecord record;
    CCopyFailure failure;
    if (record.Read(WrittenRecordPath(work.m_backupSet), &work.m_holds, &failure) != ListState::kGood) return false;
    const CSizeFolders sizes = SizeFolders(work.m_installedSet, work.m_installedSet);
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        // The record's times are the old looks', from the program folder's volume.
        const CTimeResolution times =
            Coarser(TimeResolutionOf(sizes[s].m_strFrom), TimeResolutionOf(work.m_strProgramFolder));
        CFileEnumerator walk(sizes[s].m_strFrom);
        for (std::string name; walk.Next(name);) {
            if (IsBackupListFile(name)) continue;
            for (const CWrittenFile& w : record.Find(s, name))
                if (!w.m_bKnown || (w.m_nSize == walk.Size() && SameLastWrite(w.m_nTime, walk.LastWrite(), times)))
                    return true;
        }
    }
    return false;
}

} // namespace tessival
