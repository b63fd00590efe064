// The record of what the tool wrote into the installation, kept beside the backup: what lets the
// classification of every installed bitmap (installed_kinds) tell the original the backup holds,
// what the tool wrote, and a newer original that KELOⅡ (its update or repair) or a person put there.
//
// A journal: before the first write of a run the record says "in-progress" and names every target
// the run will write, with the size and last-write time of what goes there; after the copies it
// says "done", with the checksum of each bitmap written. A target that an in-progress record names
// (or one whose copy failed) may hold a half-written copy: it is the tool's, whatever it holds.
// Entries are kept across runs, so an old look that the map no longer names, or one that a newer
// drawing in KELO has replaced since, is still known as the tool's.
//
// The file, KELO2\v<version>_Written.lst, is ASCII text with CR LF line ends:
//     TessivalWritten 1
//     state TAB in-progress | done
//     complete TAB yes | no
//     <16 | 24> TAB <size> TAB <last-write time, 16 hex digits> TAB <checksum, 16 hex digits, or -> TAB <name>
//     end TAB <number of file lines>
// "complete no": an earlier version, or another copy of the tool, may have written bitmaps that
// the record does not name; until a complete restore nothing unknown is taken for an original.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/backup_list.h"
#include "files/icon_sets.h"
#include "files/mapped_copy.h"
#include "files/work_context.h"

namespace tessival {

inline constexpr char kWrittenRecordFile[] = "Written.lst";

// The record's path for the backup set backupSet (KELO2\v<version>_Written.lst beside its folders).
std::string WrittenRecordPath(const CIconSet& backupSet);

// One thing the tool wrote (or is about to write) at a target.
struct CWrittenFile {
    std::uint64_t m_nSize = 0;
    std::uint64_t m_nTime = 0; // last-write time, as CFileEnumerator::LastWrite gives it
    std::uint64_t m_nSum = 0;
    bool m_bKnown = false; // false: the copy was under way or failed; any content is the tool's
    bool operator==(const CWrittenFile&) const = default;
};

class CWrittenRecord;

// What the tool wrote at one target, as the record gives it: CWrittenFile values, oldest first.
class CWrittenFiles {
public:
    class iterator {
    public:
        using value_type = CWrittenFile;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const CWrittenRecord* record, std::uint32_t entry) : m_pRecord(record), m_nEntry(entry) {}
        CWrittenFile operator*() const;
        iterator& operator++();
        iterator operator++(int) {
            iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const iterator& other) const { return m_nEntry == other.m_nEntry; }

    private:
        const CWrittenRecord* m_pRecord = nullptr;
        std::uint32_t m_nEntry = 0xFFFFFFFF;
    };

    CWrittenFiles() = default;
    CWrittenFiles(const CWrittenRecord* record, std::uint32_t first) : m_pRecord(record), m_nFirst(first) {}
    iterator begin() const { return {m_pRecord, m_nFirst}; }
    iterator end() const { return {m_pRecord, 0xFFFFFFFF}; }
    bool empty() const { return m_nFirst == 0xFFFFFFFF; }
    explicit operator bool() const { return !empty(); }

private:
    const CWrittenRecord* m_pRecord = nullptr;
    std::uint32_t m_nFirst = 0xFFFFFFFF; // the first entry that is still there
};

// Each target's entries are a chain in one vector of small fixed records, the targets found by a
// flat hash of their folded names, and the names kept once each in one block: tens of thousands
// of targets cost a few dozen bytes each.
class CWrittenRecord {
public:
    // kNone when there is no record; on kUnreadable, *failure says why.
    ListState Read(const std::string& path, CHoldBudget* holds, CCopyFailure* failure);
    // Written a piece at a time: the file is never whole in memory.
    DWORD Write(const std::string& path, CHoldBudget* holds, CCopyFailure* failure) const;

    // size: 0 for ICON16, 1 for ICON24. An entry already there is not added twice.
    void Add(std::size_t size, const std::string& name, const CWrittenFile& file);
    // What the tool wrote at a target; empty when nothing.
    CWrittenFiles Find(std::size_t size, const std::string& name) const;
    // Removes the target's entries whose content is not known (a copy since finished or undone).
    void DropUnknown(std::size_t size, const std::string& name);
    void Remove(std::size_t size, const std::string& name, const CWrittenFile& file);
    bool Empty() const { return m_nLive == 0; }
    // Room for this many more entries, made at once.
    void Reserve(std::size_t entries);

    bool m_bInProgress = false;
    bool m_bComplete = true;

private:
    friend class CWrittenFiles::iterator;
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
#pragma pack(push, 4)
    // 28 bytes: the content, and the link to the target's next entry with two flags.
    struct CEntry {
        std::uint64_t m_nSize = 0;
        std::uint64_t m_nTime = 0;
        std::uint64_t m_nSum = 0;
        std::uint32_t m_nNext : 30 = kNoNext; // the target's next entry
        std::uint32_t m_bKnown : 1 = 0;
        std::uint32_t m_bLive : 1 = 0; // 0: removed (a chain keeps its place)
    };
#pragma pack(pop)
    static constexpr std::uint32_t kNoNext = (1u << 30) - 1;
    static std::uint32_t NextOf(const CEntry& entry) {
        return entry.m_nNext == kNoNext ? kNone : entry.m_nNext;
    }
    // A target: its chain's first entry (kNone: a free slot), its name in m_names and its size.
    struct CSlot {
        std::uint32_t m_nFirst = kNone;
        std::uint32_t m_nName = 0; // the top bit: ICON24
    };
    static constexpr std::uint32_t kSizeBit = 0x80000000u;
    static std::size_t SizeOf(const CSlot& slot) {
        return slot.m_nName & kSizeBit ? 1 : 0;
    }
    // The slot of the target: its chain's, or the free slot it would take.
    std::size_t SlotOf(std::size_t size, std::string_view name) const;
    std::string_view NameAt(std::uint32_t offset) const;
    std::string_view NameOf(const CSlot& slot) const {
        return NameAt(slot.m_nName & ~kSizeBit);
    }
    std::uint32_t AddName(std::string_view name);
    std::uint32_t FirstLive(std::uint32_t entry) const;
    void Grow();

    std::vector<CEntry> m_entries;
    std::vector<CSlot> m_slots; // open addressing by size and folded name
    std::string m_names;        // each a length byte (255: four bytes follow) and its bytes
    std::size_t m_nTargets = 0; // chains, those with no live entry among them
    std::size_t m_nLive = 0;    // live entries
};

// Every installed bitmap as the journal's steps find it (installed_kinds).
struct CInstallationState;

// The journal's steps. Each writes the record durably and is false (the failure noted) when it
// could not: a run goes on to write into the installation only once its Starting step is done.
// A new backup of an installation that holds no writes of the tool: the record, kept for its
// history, is complete from now on.
bool RecordNewBackup(CWorkContext& work);
// A switch's targets, in progress: each row's installed bitmap where it and the row's old look
// are both there, with the old look's size and time.
bool RecordSwitchStarting(CWorkContext& work, CInstallationState& state);
// Each copied row's target holds what the tool wrote, with its checksum; a copy that failed
// leaves its target unknown (the tool's, whatever it holds). writes: CopyMapped's, by size.
bool RecordSwitchDone(CWorkContext& work, CInstallationState& state,
                      const std::array<std::vector<CRowWrite>, 2>& writes);
// A restore's targets (what RestoreBackup will write), in progress.
bool RecordRestoreStarting(CWorkContext& work, CInstallationState& state);
// The targets RestoreBackup wrote hold originals again; complete: every target was restored, and
// the installation holds no write of the tool but failed ones.
bool RecordRestoreDone(CWorkContext& work, CInstallationState& state, bool complete);

} // namespace tessival
