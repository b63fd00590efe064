// Installation lookup from the real registry of the test prefix, and the three sets' folders.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/icon_sets.h"
#include "win/path.h"
#include "support/registry_fixture.h"
#include "support/test_folder.h"
#include "win/file_system.h"

namespace tessival {
namespace {

using test::CInstallRegistry;
using test::CTestFolder;

// Both values are needed for success: the version from CurVer and the default value of the Drawing
// key below that version. When the second is missing, the version stays filled in though the read
// fails, as in "Drawing key missing" with 5.0 and an empty folder.
TEST(IconSetRegistry, InstallationValues) {
    const struct {
        const char* name;
        void (*arrange)(CInstallRegistry&);
        bool ok;
        const char* version;
        const char* drawing;
    } cases[] = {
        {"key missing", [](CInstallRegistry&) {}, false, "", ""},
        {"CurVer missing", [](CInstallRegistry& r) { r.CreateKey(); }, false, "", ""},
        {"CurVer empty", [](CInstallRegistry& r) { r.SetCurVer(""); }, false, "", ""},
        {"Drawing key missing", [](CInstallRegistry& r) { r.SetCurVer("5.0"); }, false, "5.0", ""},
        {"Drawing default value missing",
         [](CInstallRegistry& r) {
             r.SetCurVer("5.0");
             // SetRaw is given the exact bytes, so the closing NUL is added by hand. The value has
             // a name of its own; the default value stays missing, and the folder must come out
             // empty.
             r.SetRaw("5.0\\Drawing", "Other", REG_SZ, std::string("C:\\X") + '\0');
         },
         false, "5.0", ""},
        {"both present", [](CInstallRegistry& r) { r.Install("C:\\Prog\\Drawing"); }, true, "5.0", "C:\\Prog\\Drawing"},
        {"Japanese Drawing folder", [](CInstallRegistry& r) { r.Install("C:\\機能\\図面"); }, true, "5.0",
         "C:\\機能\\図面"},
        {"REG_DWORD version",
         [](CInstallRegistry& r) {
             // A DWORD holds four bytes, and "6.1" with its NUL is just that. The length is passed
             // because a string built from the literal alone would stop before the NUL and have
             // three bytes. The type does not matter to the reader: the bytes are taken as text.
             r.SetRaw("", "CurVer", REG_DWORD, std::string("6.1\0", 4));
             r.SetDrawing("6.1", "D:\\K");
         },
         true, "6.1", "D:\\K"},
    };
    for (const auto& c : cases) {
        CInstallRegistry registry;
        c.arrange(registry);
        // Must come after arrange, or the set would read the registry before the case has filled
        // it.
        CIconSet set; // reads at construction
        EXPECT_EQ(set.m_strVersion, c.version) << c.name;
        EXPECT_EQ(set.m_strDrawingFolder, c.drawing) << c.name;
        // The constructor returns no result, so a second set calls the read again to see whether
        // it succeeds.
        CIconSet again;
        EXPECT_EQ(again.ReadInstallation(), c.ok) << c.name;
    }
}

// A value may hold 255 bytes of text plus its NUL. With 256 bytes of text it is refused, with or
// without a NUL. Text ends at the first zero byte whatever the type, so the DWORD 5, stored as 05
// 00 00 00, reads as the single byte 05.
TEST(IconSetRegistry, ValueSizesAndTypes) {
    const std::string at255(255, 'v');
    const std::string at256(256, 'v');
    const struct {
        const char* name;
        DWORD type;
        std::optional<std::string> bytes; // none: no key at all
        bool ok;
        std::string out;
    } cases[] = {
        {"no key", REG_SZ, std::nullopt, false, "untouched"},
        {"empty string", REG_SZ, std::string(1, '\0'), true, ""},
        {"255 bytes fit", REG_SZ, at255 + '\0', true, at255},
        {"256 bytes do not", REG_SZ, at256 + '\0', false, ""},
        {"256 bytes without NUL", REG_BINARY, at256, false, ""},
        {"binary without NUL", REG_BINARY, "abc", true, "abc"},
        {"binary with NUL inside", REG_BINARY, std::string("ab\0cd", 5), true, "ab"},
        {"DWORD", REG_DWORD, std::string("\x05\0\0\0", 4), true, "\x05"},
        {"DWORD without NUL", REG_DWORD, "4321", true, "4321"},
        {"expand string kept as written", REG_EXPAND_SZ, std::string("%SystemDrive%\\K") + '\0', true,
         "%SystemDrive%\\K"},
    };
    for (const auto& c : cases) {
        CInstallRegistry registry;
        if (c.bytes) registry.SetRaw("", "CurVer", c.type, *c.bytes);
        CIconSet set;
        // Tells two failures apart: a missing key leaves the caller's string as it was, while a
        // value that is too long empties it.
        std::string out = "untouched";
        EXPECT_EQ(set.ReadInstallValue(kInstallKey, "CurVer", out), c.ok) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
    }
}

TEST(IconSetLocate, FoldersOfEachKind) {
    CInstallRegistry registry;
    registry.Install("C:\\Prog\\Drawing");
    CTestFolder program;
    const std::string dir = program.Dir();

    // Constructed after Install, because the version and Drawing folder that Locate uses are read
    // at construction.
    CIconSet oldLook, installed, backup, none;
    oldLook.Locate(IconSetKind::kOldLook, dir);
    installed.Locate(IconSetKind::kInstalled, dir);
    // Has to run before the backup set is located, since that call creates a folder here. The two
    // calls above only work out paths.
    EXPECT_TRUE(test::ListFiles(program.Path()).empty());
    EXPECT_FALSE(PathExists(program / "KELO2")) << "only the backup set creates KELO2";
    backup.Locate(IconSetKind::kBackup, dir);
    // Old values show that a kind which is none of the three clears both folders instead of
    // leaving them.
    none.m_strIcon16Folder = none.m_strIcon24Folder = "stale";
    none.Locate(static_cast<IconSetKind>(0), dir);

    EXPECT_EQ(oldLook.m_strIcon16Folder, dir + "KELO\\ICON16");
    EXPECT_EQ(oldLook.m_strIcon24Folder, dir + "KELO\\ICON24");
    EXPECT_EQ(installed.m_strIcon16Folder, "C:\\Prog\\Drawing\\ICON16");
    EXPECT_EQ(installed.m_strIcon24Folder, "C:\\Prog\\Drawing\\ICON24");
    EXPECT_EQ(backup.m_strIcon16Folder, dir + "KELO2\\v5.0_ICON16");
    EXPECT_EQ(backup.m_strIcon24Folder, dir + "KELO2\\v5.0_ICON24");
    EXPECT_EQ(none.m_strIcon16Folder, "");
    EXPECT_EQ(none.m_strIcon24Folder, "");

    // Kind 3 creates KELO2 and nothing below it.
    EXPECT_TRUE(PathExists(program / "KELO2"));
    EXPECT_FALSE(PathExists(program / "KELO"));
    EXPECT_FALSE(PathExists(backup.m_strIcon16Folder));
    // KELO2 alone is no backup: neither of the two folders below it exists yet.
    EXPECT_FALSE(BackupExists(backup));
}

TEST(IconSetLocate, DrawingFolderVariants) {
    const struct {
        const char* drawing;
        const char* icon16;
    } cases[] = {
        {"C:\\", "C:\\ICON16"},
        {"C:\\Prog\\Drawing\\", "C:\\Prog\\Drawing\\ICON16"},
        {"C:\\機能", "C:\\機能\\ICON16"},
        // No Drawing folder names no folder, never the root of the current drive.
        {"", ""},
    };
    CTestFolder program;
    for (const auto& c : cases) {
        CIconSet set;
        // Set by hand after construction, so this test needs no registry entries. Locate must work
        // from the field: it adds a separator to "C:\Prog" but none to "C:\", and it must add one
        // after 機能, whose last byte is 5C without being a backslash.
        set.m_strDrawingFolder = c.drawing;
        set.Locate(IconSetKind::kInstalled, program.Dir());
        EXPECT_EQ(set.m_strIcon16Folder, c.icon16) << c.drawing;
    }
}

// Dir() ends in a separator, so KELO2 is appended directly. A check of the last byte alone would
// take the 5C in 能 or its neighbours for one and create the folder beside the program folder.
TEST(IconSetLocate, ProgramFolderWithJapaneseNameEndingIn5C) {
    CInstallRegistry registry;
    registry.Install("C:\\Prog\\Drawing");
    CTestFolder program("機能");
    CIconSet backup;
    backup.Locate(IconSetKind::kBackup, program.Dir());
    EXPECT_EQ(backup.m_strIcon16Folder, program.Dir() + "KELO2\\v5.0_ICON16");
    EXPECT_TRUE(PathExists(program / "KELO2"));
}

TEST(IconSetBackup, ExistsOnlyWithBothFoldersOfTheCurrentVersion) {
    CInstallRegistry registry;
    registry.Install("C:\\Prog\\Drawing");
    CTestFolder program;
    CIconSet backup;
    backup.Locate(IconSetKind::kBackup, program.Dir());
    EXPECT_FALSE(BackupExists(backup));
    // Made one at a time to show that the check needs both folders. Their contents are not looked
    // at.
    test::MakeDirs(backup.m_strIcon16Folder);
    EXPECT_FALSE(BackupExists(backup)) << "one folder is no backup";
    test::MakeDirs(backup.m_strIcon24Folder);
    EXPECT_TRUE(BackupExists(backup)) << "two empty folders count";

    // After an update of the product the earlier backup is no longer seen.
    registry.Install("C:\\Prog\\Drawing", "6.0");
    // A new set is needed, as the first one keeps the version it read when it was built. The v5.0
    // folders are still on disk, but this set looks for v6.0 and finds none.
    CIconSet updated;
    updated.Locate(IconSetKind::kBackup, program.Dir());
    EXPECT_EQ(updated.m_strIcon16Folder, program.Dir() + "KELO2\\v6.0_ICON16");
    EXPECT_FALSE(BackupExists(updated));
}

} // namespace
} // namespace tessival
