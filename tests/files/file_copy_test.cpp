// The single-file copy, case by case against what CopyFileA leaves behind: bytes, last-write
// time, attributes, and which targets it refuses or creates.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "win/file_copy.h"
#include "win/handles.h"
#include "support/test_folder.h"

namespace tessival {
namespace {

using test::CTestFolder;
using test::ReadBytes;
using test::WriteBytes;

constexpr DWORD kSeen = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// 2001-02-03 04:05:06 UTC: no file written by the test has it by chance.
FILETIME OldTime() {
    SYSTEMTIME t{2001, 2, 0, 3, 4, 5, 6, 0};
    FILETIME f;
    SystemTimeToFileTime(&t, &f);
    return f;
}

std::optional<FILETIME> LastWrite(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return data.ftLastWriteTime;
}

DWORD Attributes(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

enum class CHold {
    kNone,
    kNoWriteSharing, // another program reads the target and lets nobody write it
    kWriteSharing,   // another program has it open and lets others write it
};

CUniqueFile Hold(const std::string& path, CHold hold) {
    if (hold == CHold::kNone) return {};
    const bool share = hold == CHold::kWriteSharing;
    CUniqueFile file(CreateFileA(path.c_str(), share ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                 share ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(file) << path;
    return file;
}

struct CCase {
    const char* name;
    std::optional<std::string> source; // nullopt: gone between the probe and the open
    std::optional<std::string> target; // nullopt: no target
    DWORD targetAttributes;
    CHold hold;
    CopyTarget mode;
    CopyEnd end;
};

const std::string kLong(3000, 'L');
const std::string kShort = "short";

const CCase kCases[] = {
    {"longer source", kLong, kShort, FILE_ATTRIBUTE_NORMAL, CHold::kNone, CopyTarget::kExisting, CopyEnd::kCopied},
    {"shorter source leaves no tail", kShort, kLong, FILE_ATTRIBUTE_NORMAL, CHold::kNone, CopyTarget::kExisting,
     CopyEnd::kCopied},
    {"equal length", std::string(3000, 'E'), kLong, FILE_ATTRIBUTE_NORMAL, CHold::kNone, CopyTarget::kExisting,
     CopyEnd::kCopied},
    {"empty source", std::string(), kLong, FILE_ATTRIBUTE_NORMAL, CHold::kNone, CopyTarget::kExisting,
     CopyEnd::kCopied},
    {"read-only target", kShort, kLong, FILE_ATTRIBUTE_READONLY, CHold::kNone, CopyTarget::kExisting, CopyEnd::kCopied},
    {"hidden target", kLong, kShort, FILE_ATTRIBUTE_HIDDEN, CHold::kNone, CopyTarget::kExisting, CopyEnd::kCopied},
    {"system target", kLong, kShort, FILE_ATTRIBUTE_SYSTEM, CHold::kNone, CopyTarget::kExisting, CopyEnd::kCopied},
    {"held without write sharing", kLong, kShort, FILE_ATTRIBUTE_NORMAL, CHold::kNoWriteSharing, CopyTarget::kExisting,
     CopyEnd::kFailed},
    {"read-only and held", kLong, kShort, FILE_ATTRIBUTE_READONLY, CHold::kNoWriteSharing, CopyTarget::kExisting,
     CopyEnd::kFailed},
    {"held with write sharing", kShort, kLong, FILE_ATTRIBUTE_NORMAL, CHold::kWriteSharing, CopyTarget::kExisting,
     CopyEnd::kCopied},
    {"source vanished", std::nullopt, kLong, FILE_ATTRIBUTE_NORMAL, CHold::kNone, CopyTarget::kExisting,
     CopyEnd::kSourceMissing},
    {"source vanished, target to be created", std::nullopt, std::nullopt, 0, CHold::kNone, CopyTarget::kExistingOrNew,
     CopyEnd::kFailed},
    {"missing target is not created", kLong, std::nullopt, 0, CHold::kNone, CopyTarget::kExisting,
     CopyEnd::kTargetMissing},
    {"both missing: the source is named", std::nullopt, std::nullopt, 0, CHold::kNone, CopyTarget::kExisting,
     CopyEnd::kSourceMissing},
    {"missing target is created", kLong, std::nullopt, 0, CHold::kNone, CopyTarget::kExistingOrNew, CopyEnd::kCopied},
    {"new file", kLong, std::nullopt, 0, CHold::kNone, CopyTarget::kNew, CopyEnd::kCopied},
};

// One folder per run of the case, so the copy and CopyFileA meet the same files.
struct CSetUp {
    std::string from, to;
};

CSetUp Prepare(const CTestFolder& root, const std::string& folder, const CCase& c) {
    test::MakeDirs(root / folder);
    CSetUp s{root / (folder + "\\from.bmp"), root / (folder + "\\to.bmp")};
    if (c.source) {
        WriteBytes(s.from, *c.source);
        const CUniqueFile file(
            CreateFileA(s.from.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        const FILETIME old = OldTime();
        EXPECT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &old)) << c.name;
    }
    if (c.target) {
        WriteBytes(s.to, *c.target);
        SetFileAttributesA(s.to.c_str(), c.targetAttributes);
    }
    return s;
}

// What a copy left: its result, the target's bytes, last-write time and attributes.
struct COutcome {
    bool copied;
    std::optional<std::string> bytes;
    std::optional<FILETIME> lastWrite;
    DWORD attributes;
};

template <typename F>
COutcome CopyAndLook(const CSetUp& s, const CCase& c, F copy) {
    COutcome out{};
    {
        const CUniqueFile held = s.to.empty() ? CUniqueFile() : Hold(s.to, c.target ? c.hold : CHold::kNone);
        out.copied = copy(s.from, s.to);
    }
    out.bytes = ReadBytes(s.to);
    out.lastWrite = LastWrite(s.to);
    out.attributes = Attributes(s.to);
    return out;
}

// Today's copy: CopyFileA, with the attributes reset where they refused it.
bool ReferenceCopy(const std::string& from, const std::string& to) {
    if (CopyFileA(from.c_str(), to.c_str(), FALSE)) return true;
    const DWORD attributes = GetFileAttributesA(to.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & kSeen)) return false;
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
}

TEST(FileCopy, EndsAsCopyFileAEnds) {
    CTestFolder root("filecopy");
    int n = 0;
    for (const CCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::to_string(++n);
        const CSetUp mine = Prepare(root, folder + "a", c);
        CopyEnd end{};
        const COutcome got = CopyAndLook(mine, c, [&](const std::string& from, const std::string& to) {
            end = CopyFileTo(from, to, c.mode);
            return end == CopyEnd::kCopied;
        });

        EXPECT_EQ(static_cast<int>(end), static_cast<int>(c.end));
        if (got.copied) {
            EXPECT_EQ(got.bytes, c.source);
            ASSERT_TRUE(got.lastWrite);
            const FILETIME old = OldTime();
            EXPECT_EQ(CompareFileTime(&*got.lastWrite, &old), 0) << "the source's last-write time";
            EXPECT_EQ(got.attributes & kSeen, 0u) << "a plain source gives a plain target";
        } else {
            EXPECT_EQ(got.bytes, c.target) << "a refused copy leaves the target as it was";
        }

        // CopyFileA on the same files ends the same, except where the copy may not create.
        const bool refusesToCreate = c.mode == CopyTarget::kExisting && !c.target;
        if (refusesToCreate) continue;
        const CSetUp theirs = Prepare(root, folder + "b", c);
        const COutcome want = CopyAndLook(theirs, c, ReferenceCopy);
        EXPECT_EQ(got.copied, want.copied);
        EXPECT_EQ(got.bytes, want.bytes);
        // Wine's CopyFileA replaces a hidden or system target and leaves it so; Windows refuses
        // it, and today's copy resets the attributes and gives the target the source's, as
        // checked above.
        if (!(c.targetAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
            EXPECT_EQ(got.attributes & kSeen, want.attributes & kSeen);
        }
        if (got.lastWrite && want.lastWrite && got.copied) {
            EXPECT_EQ(CompareFileTime(&*got.lastWrite, &*want.lastWrite), 0);
        }
    }
}

// A protected source gives the target its attributes, as CopyFileA's new file has them.
TEST(FileCopy, TargetTakesTheSourcesAttributes) {
    CTestFolder root("fileattr");
    for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_READONLY}, DWORD{FILE_ATTRIBUTE_HIDDEN}}) {
        SCOPED_TRACE(attributes);
        const std::string from = root / "from.bmp", to = root / "to.bmp";
        SetFileAttributesA(from.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(from, kLong);
        SetFileAttributesA(from.c_str(), attributes);
        SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(to, kShort);
        ASSERT_EQ(CopyFileTo(from, to, CopyTarget::kExisting), CopyEnd::kCopied);
        EXPECT_EQ(ReadBytes(to), kLong);
        EXPECT_EQ(Attributes(to) & kSeen, attributes);
        SetFileAttributesA(from.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A copy that reads its whole target first: the check sees every byte of it, through the handle
// that writes it, and no other program may write the target between the read and the write: one
// that holds it open for writing refuses the copy (a hold), one that only reads it does not.
TEST(FileCopy, ACheckedTargetIsReadWholeAndNotSharedWithWriters) {
    CTestFolder root("filecheck");
    const struct {
        const char* name;
        CHold hold;
        bool allow;
        CopyEnd end;
    } cases[] = {
        {"nobody holds it", CHold::kNone, true, CopyEnd::kCopied},
        {"the check refuses it", CHold::kNone, false, CopyEnd::kRefused},
        {"a reader lets nobody write it", CHold::kNoWriteSharing, true, CopyEnd::kFailed},
        {"a writer holds it", CHold::kWriteSharing, true, CopyEnd::kFailed},
    };
    const std::string target = std::string(70000, 'T') + "end"; // longer than one read of the copy
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string from = root / "from.bmp", to = root / "to.bmp";
        WriteBytes(from, kLong);
        WriteBytes(to, target);
        std::string seen;
        CCopyOptions options;
        options.m_nTargetHead = kWholeTarget;
        options.m_checkTarget = [&](std::string_view, std::string_view bytes) {
            seen = bytes;
            return c.allow;
        };
        CopyEnd end{};
        {
            const CUniqueFile held = Hold(to, c.hold);
            end = CopyFileTo(from, to, CopyTarget::kExisting, nullptr, options);
        }
        EXPECT_EQ(static_cast<int>(end), static_cast<int>(c.end));
        if (c.hold == CHold::kNone) {
            EXPECT_EQ(seen, target) << "the whole target, before the write";
        }
        EXPECT_EQ(ReadBytes(to), end == CopyEnd::kCopied ? kLong : target);
    }
}

// Threads that copy and then end, as a run's worker and the copy threads do. Run alone it shows
// only that the copies were made; thread_end_heap_test.sh runs it again with Wine's heap checks,
// which fill freed blocks, so that anything a thread's end destroys in freed memory (thread_local
// strings, under mingw-w64) is named there.
TEST(FileCopy, CopiesOnThreadsThatEnd) {
    const CTestFolder folder;
    const std::string from = folder.Path() + "from.bmp";
    const std::string to = folder.Path() + "to.bmp";
    WriteBytes(from, std::string(6000, 'a'));
    WriteBytes(to, std::string(6000, 'b'));
    CCopyOptions checked;
    checked.m_nTargetHead = 64;
    checked.m_checkTarget = [](std::string_view, std::string_view) { return true; };
    for (int n = 0; n < 8; ++n) {
        CopyEnd end = CopyEnd::kFailed;
        std::thread([&] { end = CopyFileTo(from, to, CopyTarget::kExisting, nullptr, checked); }).join();
        ASSERT_EQ(end, CopyEnd::kCopied) << "copy " << n;
    }
    EXPECT_EQ(ReadBytes(to), std::string(6000, 'a'));
}

} // namespace
} // namespace tessival
