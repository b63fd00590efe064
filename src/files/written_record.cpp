// Reading and writing the record of what the tool wrote, and classifying the installed bitmaps.
#include "files/written_record.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "files/installed_kinds.h"
#include "files/registry_record.h"
#include "win/ansi_text.h"
#include "win/checksum.h"
#include "win/code_page.h"
#include "win/durable_file.h"
#include "win/file_find.h"
#include "win/handles.h"
#include "win/path.h"
#include "win/volume_times.h"

namespace tessival {

namespace {

// A record is text in CRLF lines: this header, a state line, a complete line, one line per entry,
// and an end line with the number of entry lines. Read compares the header whole, so changing it
// makes records already on disk read as damaged.
constexpr char kHeader[] = "TessivalWritten 1";

// The line's fields between tabs; the last one takes the rest of the line (a name may hold anything).
std::vector<std::string_view> Fields(std::string_view line, std::size_t count) {
    std::vector<std::string_view> fields;
    // Stops one field short of count, so with a count of 5 a tab inside the name stays in the
    // fifth field. A line with too few tabs gives fewer fields, which Read refuses by their
    // number. The views point into the caller's text and live no longer than it.
    while (fields.size() + 1 < count) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) break;
        fields.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    fields.push_back(line);
    return fields;
}

// Saves beside the backup set. A failure becomes the phase's first failure, unless one is already
// noted, and its path goes to the run lines; the caller learns of it by false.
bool SaveRecord(CWorkContext& work, const CWrittenRecord& record) {
    CCopyFailure failure;
    if (record.Write(WrittenRecordPath(work.m_backupSet), &work.m_holds, &failure) == ERROR_SUCCESS) return true;
    work.NoteFailure(failure);
    work.AddRunLine(failure.m_strPath);
    return false;
}

// With no folder in front, the result can be compared with the bare names that the folder walks
// return and that the record holds.
std::string TargetName(const CIconMapRecord& row) {
    return BitmapPath("", row.m_strNewId);
}

} // namespace

std::string WrittenRecordPath(const CIconSet& backupSet) {
    const std::string& folder = backupSet.m_strIcon16Folder;
    // sizeof counts the closing null, hence the 1 taken off. What is left after the cut is the
    // prefix that the set's folders share, so the record lies beside them and not inside one. Just
    // the length is tested, so the folder must be one that ends in kIcon16; a shorter one, as in a
    // set without folders, gives an empty path.
    const std::size_t suffix = sizeof kIcon16 - 1;
    if (folder.size() < suffix) return {};
    return folder.substr(0, folder.size() - suffix) + kWrittenRecordFile;
}

// The iterator keeps the record and an index and builds the value afresh, so a value already taken
// stays good when m_entries grows. The record must outlive the iterator.
CWrittenFile CWrittenFiles::iterator::operator*() const {
    const auto& entry = m_pRecord->m_entries[m_nEntry];
    return {entry.m_nSize, entry.m_nTime, entry.m_nSum, entry.m_bKnown != 0};
}

CWrittenFiles::iterator& CWrittenFiles::iterator::operator++() {
    m_nEntry = m_pRecord->FirstLive(CWrittenRecord::NextOf(m_pRecord->m_entries[m_nEntry]));
    return *this;
}

// Removed entries stay linked in their chain with m_bLive cleared, so every reader has to step
// over them. A live entry is returned as it is, and kNone when the rest of the chain holds none.
std::uint32_t CWrittenRecord::FirstLive(std::uint32_t entry) const {
    while (entry != kNone && !m_entries[entry].m_bLive) entry = NextOf(m_entries[entry]);
    return entry;
}

// A name is stored as a length byte and its characters; a length byte of 255 says that a four-byte
// length follows. So 12 characters take 13 bytes, and 300 take 305. The view points into m_names
// and is invalid once AddName makes that grow.
std::string_view CWrittenRecord::NameAt(std::uint32_t offset) const {
    const auto length = static_cast<unsigned char>(m_names[offset]);
    if (length < 255) return std::string_view(m_names).substr(offset + 1, length);
    std::uint32_t longer = 0;
    // Copied byte by byte, since the length can start at any offset and need not be aligned.
    std::memcpy(&longer, m_names.data() + offset + 1, sizeof longer);
    return std::string_view(m_names).substr(offset + 5, longer);
}

std::uint32_t CWrittenRecord::AddName(std::string_view name) {
    const auto offset = static_cast<std::uint32_t>(m_names.size());
    // A name of exactly 255 characters takes the long form too, because that byte value is the
    // mark. Names are appended and older ones stay, so offsets held by other slots remain valid.
    // Add puts kSizeBit into the same number, so offsets must stay below that bit.
    if (name.size() < 255) {
        m_names += static_cast<char>(name.size());
    } else {
        const auto length = static_cast<std::uint32_t>(name.size());
        m_names += static_cast<char>(255);
        m_names.append(reinterpret_cast<const char*>(&length), sizeof length);
    }
    m_names += name;
    return offset;
}

// Finds the target's slot, or the free one where it belongs; the caller tells them apart by
// m_nFirst. The table must not be empty and must have a free slot, which Grow sees to before an
// insertion. Removing entries frees no slot, so a search is not cut off early by a gap.
std::size_t CWrittenRecord::SlotOf(std::size_t size, std::string_view name) const {
    // FNV-1a of the size and the folded name.
    std::uint32_t hash = 2166136261u ^ static_cast<std::uint32_t>(size);
    hash *= 16777619u;
    // Hashing the folded name lets spellings that CompareFileNames calls equal start at the same
    // slot. The size is part of the key: one name in both size folders is two targets.
    for (const char c : FoldFileName(name)) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    // Works as a remainder because the slot count is a power of two: with 64 slots the mask is 63,
    // and the search goes on from slot 63 to slot 0.
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const CSlot& target = m_slots[slot];
        if (target.m_nFirst == kNone) return slot;
        if (SizeOf(target) == size && CompareFileNames(NameOf(target), name) == 0) return slot;
    }
}

void CWrittenRecord::Grow() {
    // At most three slots in four taken, so that every search ends at a free one soon.
    if (!m_slots.empty() && 4 * (m_nTargets + 1) <= 3 * m_slots.size()) return;
    std::vector<CSlot> old = std::move(m_slots);
    // Starting at 64 and doubling keeps the power of two that SlotOf's mask needs. With 64 slots
    // the 48th target still fits (4 * 48 = 3 * 64), and the 49th makes it 128. Slots are placed
    // anew because the mask changed; entries and names stay where they are.
    m_slots.assign(old.empty() ? 64 : 2 * old.size(), CSlot());
    for (const CSlot& target : old)
        if (target.m_nFirst != kNone) m_slots[SlotOf(SizeOf(target), NameOf(target))] = target;
}

void CWrittenRecord::Reserve(std::size_t entries) {
    m_entries.reserve(m_entries.size() + entries);
}

namespace {

template <typename Entry>
bool Holds(const Entry& entry, const CWrittenFile& file) {
    // A removed entry matches nothing, so the same write can be added again after its removal.
    return entry.m_bLive && entry.m_nSize == file.m_nSize && entry.m_nTime == file.m_nTime &&
           entry.m_nSum == file.m_nSum && (entry.m_bKnown != 0) == file.m_bKnown;
}

} // namespace

void CWrittenRecord::Add(std::size_t size, const std::string& name, const CWrittenFile& file) {
    Grow();
    // Taken after Grow, which may replace the whole table. Nothing below changes m_slots, so the
    // reference holds to the end.
    CSlot& target = m_slots[SlotOf(size, name)];
    CEntry fresh;
    fresh.m_nSize = file.m_nSize;
    fresh.m_nTime = file.m_nTime;
    fresh.m_nSum = file.m_nSum;
    fresh.m_bKnown = file.m_bKnown;
    fresh.m_bLive = 1;
    if (target.m_nFirst == kNone) {
        // The size index is kept as one bit beside the name's offset, so it can be just 0 or 1.
        target.m_nName = AddName(name) | (size ? kSizeBit : 0);
        target.m_nFirst = static_cast<std::uint32_t>(m_entries.size());
        m_entries.push_back(fresh);
        ++m_nTargets;
        ++m_nLive;
        return;
    }
    // The target is named as it was last given.
    if (NameOf(target) != name) target.m_nName = AddName(name) | (size ? kSizeBit : 0);
    std::uint32_t last = target.m_nFirst;
    // One target may hold several entries, one for each different write. An equal live entry ends
    // the call with nothing added; otherwise last ends up at the chain's tail, where the new one
    // goes.
    for (std::uint32_t e = last; e != kNone; e = NextOf(m_entries[e])) {
        if (Holds(m_entries[e], file)) return;
        last = e;
    }
    ++m_nLive;
    // A removed entry at the chain's end takes the new one in its place: the order is the same.
    if (!m_entries[last].m_bLive) {
        // As the tail has no successor, overwriting it loses no link. A switch that turns an
        // unknown entry into a known one can thus reuse its place.
        m_entries[last] = fresh;
        return;
    }
    // The link is set to the index that push_back is about to fill. It is written first and by
    // index, since push_back may move the entries.
    m_entries[last].m_nNext = static_cast<std::uint32_t>(m_entries.size());
    m_entries.push_back(fresh);
}

CWrittenFiles CWrittenRecord::Find(std::size_t size, const std::string& name) const {
    // SlotOf cannot search an empty table. A target that was not recorded leads to a free slot,
    // whose kNone gives an empty range.
    if (m_slots.empty()) return {};
    const std::uint32_t live = FirstLive(m_slots[SlotOf(size, name)].m_nFirst);
    return live == kNone ? CWrittenFiles() : CWrittenFiles(this, live);
}

// Takes out the entry equal in every field and leaves the target's others. It is just marked, so
// the chain stays whole; a target left with no live entry keeps its slot and is passed over by
// Write.
void CWrittenRecord::Remove(std::size_t size, const std::string& name, const CWrittenFile& file) {
    if (m_slots.empty()) return;
    for (std::uint32_t e = m_slots[SlotOf(size, name)].m_nFirst; e != kNone; e = NextOf(m_entries[e])) {
        if (Holds(m_entries[e], file)) {
            m_entries[e].m_bLive = 0;
            --m_nLive;
        }
    }
}

void CWrittenRecord::DropUnknown(std::size_t size, const std::string& name) {
    if (m_slots.empty()) return;
    for (std::uint32_t e = m_slots[SlotOf(size, name)].m_nFirst; e != kNone; e = NextOf(m_entries[e])) {
        CEntry& had = m_entries[e];
        // An entry without a checksum stands for a write whose end is not known, and
        // WrittenStillInstalled counts it whatever the file there looks like. It has to go once
        // the outcome is known.
        if (had.m_bLive && !had.m_bKnown) {
            had.m_bLive = 0;
            --m_nLive;
        }
    }
}

ListState CWrittenRecord::Read(const std::string& path, CHoldBudget* holds, CCopyFailure* failure) {
    *this = CWrittenRecord();
    std::string text;
    if (const ListState read = ReadJournalText(path, text, holds, failure); read != ListState::kGood) return read;
    // Damage drops every entry, so no half-read list is used, but keeps the two flags read so far:
    // a run cut short still shows as in progress.
    const auto damaged = [&] {
        const bool inProgress = m_bInProgress, complete = m_bComplete;
        *this = CWrittenRecord();
        m_bInProgress = inProgress;
        m_bComplete = complete;
        return ListState::kDamaged;
    };
    // One entry a line, at most: room for them all before the first.
    std::size_t lines = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) ++lines;
    Reserve(lines);
    std::size_t lineNo = 0, files = 0;
    bool ended = false;
    std::string name;
    for (std::size_t start = 0; start < text.size(); ++lineNo) {
        const std::size_t end = text.find("\r\n", start);
        // Each line must be closed by CRLF and nothing may follow the end line, so a text cut off
        // within a line is damaged.
        if (end == std::string::npos || ended) return damaged();
        const std::string_view line(text.data() + start, end - start);
        start = end + 2;
        if (lineNo == 0) {
            if (line != kHeader) return damaged();
            continue;
        }
        if (lineNo == 1) {
            if (line != "state\tin-progress" && line != "state\tdone") return damaged();
            m_bInProgress = line == "state\tin-progress";
            continue;
        }
        if (lineNo == 2) {
            if (line != "complete\tyes" && line != "complete\tno") return damaged();
            m_bComplete = line == "complete\tyes";
            continue;
        }
        if (line.substr(0, 4) == "end\t") {
            std::uint64_t count = 0;
            // Entry lines are counted as read, before Add drops equal ones: after three of them
            // the line must say 3. No entry can be mistaken for this line, as entries begin with
            // 16 or 24.
            if (!ParseJournalNumber(line.substr(4), 10, count) || count != files) return damaged();
            ended = true;
            continue;
        }
        const std::vector<std::string_view> f = Fields(line, 5);
        if (f.size() != 5 || (f[0] != "16" && f[0] != "24") || f[4].empty()) return damaged();
        CWrittenFile file;
        // The byte count is decimal of any length, the time exactly 16 hexadecimal digits, as
        // Write pads it.
        if (!ParseJournalNumber(f[1], 10, file.m_nSize) || f[2].size() != 16 ||
            !ParseJournalNumber(f[2], 16, file.m_nTime))
            return damaged();
        if (f[3] != "-") {
            if (f[3].size() != 16 || !ParseJournalNumber(f[3], 16, file.m_nSum)) return damaged();
            file.m_bKnown = true;
        }
        name.assign(f[4]);
        Add(f[0] == "16" ? 0 : 1, name, file);
        ++files;
    }
    // Catches a text cut off exactly between two lines, which the test for CRLF lets through.
    if (!ended) return damaged();
    m_names.shrink_to_fit();
    return ListState::kGood;
}

DWORD CWrittenRecord::Write(const std::string& path, CHoldBudget* holds, CCopyFailure* failure) const {
    // The targets in the order of their sizes and folded names, each with its entries in turn.
    std::vector<const CSlot*> targets;
    targets.reserve(m_nTargets);
    for (const CSlot& target : m_slots)
        if (target.m_nFirst != kNone && FirstLive(target.m_nFirst) != kNone) targets.push_back(&target);
    // The slots lie in hash order, which changes as the table grows; sorting makes the file's
    // order independent of that. The pointers stay good because nothing is added during the write.
    std::sort(targets.begin(), targets.end(), [this](const CSlot* a, const CSlot* b) {
        if (SizeOf(*a) != SizeOf(*b)) return SizeOf(*a) < SizeOf(*b);
        return CompareFileNames(NameOf(*a), NameOf(*b)) < 0;
    });
    std::size_t next = 0, files = 0;
    bool started = false;
    return WriteJournalFile(
        path,
        [&](std::string& piece) {
            // The callback is called once per piece, so its progress (started, next, files) is
            // kept outside it. An empty record still gets its three opening lines and an end line
            // with 0, all in the first piece.
            if (!started) {
                started = true;
                piece.append(kHeader).append("\r\n");
                piece.append(m_bInProgress ? "state\tin-progress\r\n" : "state\tdone\r\n");
                piece.append(m_bComplete ? "complete\tyes\r\n" : "complete\tno\r\n");
            }
            // A few hundred targets a piece.
            for (const std::size_t stop = std::min(targets.size(), next + 512); next < stop; ++next) {
                const CSlot& target = *targets[next];
                const std::string_view name = NameOf(target);
                for (std::uint32_t e = target.m_nFirst; e != kNone; e = NextOf(m_entries[e])) {
                    const CEntry& entry = m_entries[e];
                    if (!entry.m_bLive) continue;
                    char numbers[96];
                    // The longest result is 2 + 1 + 20 + 1 + 16 + 1 characters and the null, 42 in
                    // all, well within the buffer.
                    std::snprintf(numbers, sizeof numbers, "%s\t%llu\t%016llx\t", SizeOf(target) == 0 ? "16" : "24",
                                  static_cast<unsigned long long>(entry.m_nSize),
                                  static_cast<unsigned long long>(entry.m_nTime));
                    piece += numbers;
                    if (entry.m_bKnown) {
                        std::snprintf(numbers, sizeof numbers, "%016llx",
                                      static_cast<unsigned long long>(entry.m_nSum));
                        piece += numbers;
                    } else {
                        piece += "-";
                    }
                    piece.append("\t").append(name).append("\r\n");
                    ++files;
                }
            }
            // True asks for another call: 1200 targets go out as 512, 512 and 176, and the end
            // line comes with the last piece.
            if (next < targets.size()) return true;
            piece.append("end\t").append(std::to_string(files)).append("\r\n");
            return false;
        },
        holds, failure);
}

bool RecordNewBackup(CWorkContext& work) {
    CWrittenRecord record;
    CCopyFailure failure;
    // A damaged one has nothing to keep; one that cannot be read now is not overwritten.
    if (record.Read(WrittenRecordPath(work.m_backupSet), &work.m_holds, &failure) == ListState::kUnreadable) {
        work.NoteFailure(failure);
        return false;
    }
    // Entries of a record that read well are kept, and just the flags are set anew; in the other
    // states that get here the list starts empty.
    record.m_bInProgress = false;
    record.m_bComplete = true;
    return SaveRecord(work, record);
}

// Enters every write the switch is about to make as unknown and saves that, so that a run cut
// short leaves a trace of each target it may have touched. RecordSwitchDone settles these entries
// from state.m_pending, which goes by row number, so work.m_records must keep its order between
// the two.
bool RecordSwitchStarting(CWorkContext& work, CInstallationState& state) {
    const CSizeFolders sizes = SizeFolders(work.m_oldLookSet, work.m_installedSet);
    const std::size_t rowCount = work.m_records.size();
    const auto oldLook = [&](std::uint32_t i) { return BitmapPath("", work.m_records[i]->m_strOldId); };
    // The rows by the old look they copy, for the walk of each old-look folder to find them.
    std::vector<std::uint32_t> bySource(rowCount);
    for (std::size_t i = 0; i < rowCount; ++i) bySource[i] = static_cast<std::uint32_t>(i);
    // Sorted with the same comparison as the searches below, which binary search depends on. The
    // row numbers are sorted, not the rows.
    std::sort(bySource.begin(), bySource.end(),
              [&](std::uint32_t a, std::uint32_t b) { return CompareFileNames(oldLook(a), oldLook(b)) < 0; });
    std::size_t adds = 0;
    std::array<std::vector<bool>, 2> writes;
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        // The installed files, by folded name.
        const std::vector<CInstalledFile>& files = state.m_files[s];
        std::vector<std::uint32_t> installed;
        for (std::size_t i = 0; i < files.size(); ++i)
            if (files[i].m_kind != InstalledKind::kMissing) installed.push_back(static_cast<std::uint32_t>(i));
        std::sort(installed.begin(), installed.end(), [&](std::uint32_t a, std::uint32_t b) {
            return CompareFileNames(files[a].m_strName, files[b].m_strName) < 0;
        });
        const auto isInstalled = [&](const std::string& name) {
            const auto it = std::lower_bound(
                installed.begin(), installed.end(), name,
                [&](std::uint32_t i, const std::string& key) { return CompareFileNames(files[i].m_strName, key) < 0; });
            return it != installed.end() && CompareFileNames(files[*it].m_strName, name) == 0;
        };
        // Each row's old look, with its size and time, as the walk of the folder finds it.
        std::vector<CInstallationState::CPendingWrite>& pending = state.m_pending[s];
        pending.assign(rowCount, {});
        std::vector<bool> found(rowCount);
        CFileEnumerator walk(sizes[s].m_strFrom);
        for (std::string name; walk.Next(name);) {
            if (IsBackupListFile(name)) continue;
            auto it =
                std::lower_bound(bySource.begin(), bySource.end(), name, [&](std::uint32_t i, const std::string& key) {
                    return CompareFileNames(oldLook(i), key) < 0;
                });
            // Several rows may copy the same old look; they lie side by side here, and each gets
            // the size and time of the one file.
            for (; it != bySource.end() && CompareFileNames(oldLook(*it), name) == 0; ++it) {
                pending[*it] = {walk.Size(), walk.LastWrite()};
                found[*it] = true;
            }
        }
        // A row writes where its old look and its installed bitmap are both there.
        writes[s].resize(rowCount);
        for (std::size_t i = 0; i < rowCount; ++i) {
            writes[s][i] = found[i] && isInstalled(TargetName(*work.m_records[i]));
            if (!writes[s][i]) {
                // Clears what the walk noted, for a row whose old look exists but whose target is
                // not installed.
                pending[i] = {};
                continue;
            }
            bool had = false;
            for (const CWrittenFile& w : state.m_record.Find(s, TargetName(*work.m_records[i])))
                had = had || w == pending[i].Unknown();
            // An estimate for Reserve: two rows with the same target and equal old looks count
            // twice, though Add keeps one entry.
            adds += !had;
        }
    }
    // Room for the new entries made once, before the first.
    state.m_record.Reserve(adds);
    for (std::size_t s = 0; s < sizes.size(); ++s)
        for (std::size_t i = 0; i < rowCount; ++i)
            if (writes[s][i]) state.m_record.Add(s, TargetName(*work.m_records[i]), state.m_pending[s][i].Unknown());
    state.m_record.m_bInProgress = true;
    return SaveRecord(work, state.m_record);
}

// Needs the state as RecordSwitchStarting left it. Copied rows become known entries, untried ones
// lose their pending entry, and failed ones stay unknown.
bool RecordSwitchDone(CWorkContext& work, CInstallationState& state,
                      const std::array<std::vector<CRowWrite>, 2>& writes) {
    for (std::size_t s = 0; s < writes.size(); ++s) {
        const std::vector<CInstallationState::CPendingWrite>& pending = state.m_pending[s];
        // Rows without a result are not touched and keep their unknown entry.
        const std::size_t rows = std::min(writes[s].size(), pending.size());
        // What ended well first: a later row that failed on the same target leaves it unknown.
        for (std::size_t i = 0; i < rows; ++i) {
            const CRowWrite& write = writes[s][i];
            const std::string name = TargetName(*work.m_records[i]);
            if (write.m_bCopied) {
                // A whole copy settles the target, so every unknown entry goes, also those of
                // earlier runs. The size and checksum come from the copy, the time from the old
                // look as the walk found it.
                state.m_record.DropUnknown(s, name);
                state.m_record.Add(s, name, {write.m_nSize, pending[i].m_nTime, write.m_nSum, true});
            } else if (!write.m_bTried) {
                // Nothing was written, so just this row's own entry is withdrawn; older unknown
                // ones still hold.
                state.m_record.Remove(s, name, pending[i].Unknown());
            }
        }
        // Say rows 2 and 5 share a target, 2 was copied and 5 failed: row 2 dropped the target's
        // unknown entries above, and this pass puts row 5's back. In a single pass the outcome
        // would depend on the order of the rows.
        for (std::size_t i = 0; i < rows; ++i)
            if (writes[s][i].m_bTried && !writes[s][i].m_bCopied)
                state.m_record.Add(s, TargetName(*work.m_records[i]), pending[i].Unknown());
    }
    state.m_record.m_bInProgress = false;
    return SaveRecord(work, state.m_record);
}

// Marks each target the restore will write before it does. The zeros are placeholders, as an
// unknown entry counts by being there; known entries stay beside it.
bool RecordRestoreStarting(CWorkContext& work, CInstallationState& state) {
    for (std::size_t s = 0; s < state.m_files.size(); ++s)
        for (const CInstalledFile& file : state.m_files[s])
            if (IsRestoreTarget(file.m_kind)) state.m_record.Add(s, file.m_strName, {0, 0, 0, false});
    state.m_record.m_bInProgress = true;
    return SaveRecord(work, state.m_record);
}

// Goes by the kinds in state.m_files, which must already tell how the restore ended. A file that
// is not kOriginal there keeps its unknown entry, so a failed copy remains marked after the
// in-progress flag is cleared.
bool RecordRestoreDone(CWorkContext& work, CInstallationState& state, bool complete) {
    for (std::size_t s = 0; s < state.m_files.size(); ++s)
        for (const CInstalledFile& file : state.m_files[s])
            if (file.m_kind == InstalledKind::kOriginal) state.m_record.DropUnknown(s, file.m_strName);
    state.m_record.m_bInProgress = false;
    // Set but not cleared here: with complete false the flag stays as it was.
    if (complete) state.m_record.m_bComplete = true;
    return SaveRecord(work, state.m_record);
}

} // namespace tessival
