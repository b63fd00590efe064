// What the built Tessival.exe carries, read back from the file itself: the dialog templates, the
// icon, the string table, the version block, the manifest and the DLLs it needs.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/dialog_template.h"
#include "resource.h"
#include "support/wine_paths.h"

namespace tessival::test {
namespace {

// Reads the finished executable through the Win32 loader and compares what it finds with values
// spelled out in the tests. The resource tests share a fixture that maps the program as plain
// data; ResourceOf copies bytes out of it, and the template reader turns them into fields that can
// be compared. VersionSeenIn gathers the version from the places that carry it for any given path,
// so one set of checks runs over two builds. The import and header tests map the program as an
// image instead, because they follow addresses relative to its base. The last test does start a
// program, a probe, and judges it by its exit code.
std::string ExePath() {
    return WindowsPathOf(TESSIVAL_EXE);
}

// A version as the project sets it (CMakeLists.txt), and as the resources spell it.
struct CVersion {
    unsigned major, minor, patch, tweak;
    std::string Commas() const {
        return std::to_string(major) + ", " + std::to_string(minor) + ", " + std::to_string(patch) + ", " +
               std::to_string(tweak);
    }
    std::string Dots() const {
        return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + "." +
               std::to_string(tweak);
    }
    std::u16string AboutText() const {
        const std::string digits = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
        return u"KELOⅡアイコン切り替え Version " + std::u16string(digits.begin(), digits.end());
    }
};
constexpr CVersion kProjectVersion{TESSIVAL_PROJECT_VERSION_MAJOR, TESSIVAL_PROJECT_VERSION_MINOR,
                                   TESSIVAL_PROJECT_VERSION_PATCH, TESSIVAL_PROJECT_VERSION_TWEAK};

// The bytes of a resource in Japanese (0x0411); empty when there is none in that language.
std::string ResourceOf(HMODULE hModule, LPCSTR type, LPCSTR name) {
    // The language is asked for explicitly: primary language 0x11 and sublanguage 1 combine to
    // 0x0411. FindResourceA would choose a language by itself.
    HRSRC found = FindResourceExA(hModule, type, name, MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    if (!found) return {};
    // The pointer leads into the mapped module and is valid only until FreeLibrary, so the bytes
    // are copied. The explicit size keeps the zero bytes that binary resources contain.
    const void* data = LockResource(LoadResource(hModule, found));
    return std::string(static_cast<const char*>(data), SizeofResource(hModule, found));
}

// GoogleTest builds a new fixture for each test, so each one loads and frees the module for
// itself.
class ExeResources : public ::testing::Test {
protected:
    void SetUp() override {
        // Mapped this way the program runs no code and loads none of its DLLs. The handle serves
        // the resource functions but is not a plain base address, as flags are kept in its low
        // bits; the import and header tests therefore load the file differently.
        m_hModule =
            LoadLibraryExA(ExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks for null.
        ASSERT_NE(m_hModule, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (m_hModule) FreeLibrary(m_hModule);
    }

    std::string Resource(LPCSTR type, LPCSTR name) const { return ResourceOf(m_hModule, type, name); }

    HMODULE m_hModule = nullptr;
};

constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;

// A control as the template names it, without its rectangle: where each control lies, at every
// DPI, test_dpi checks against the template and the dialog the program shows.
struct CControlKind {
    std::uint32_t id;
    // The text is part of the comparison but is not printed by operator<<.
    std::u16string windowClass, text;
    std::uint32_t style;
    // Compares every member, so comparing two vectors of these checks the number of controls,
    // their order and their contents at once.
    bool operator==(const CControlKind&) const = default;
};

// Lets GoogleTest print readable controls when a comparison fails. The text is left out, so two
// controls that print alike differ in their text. The class name is narrowed char by char, which
// suits the ASCII names used here. The stream has to go back to decimal, or the id of the next
// control would be printed in hex.
std::ostream& operator<<(std::ostream& os, const CControlKind& c) {
    return os << "{" << c.id << ", " << std::string(c.windowClass.begin(), c.windowClass.end()) << ", style 0x"
              << std::hex << c.style << std::dec << "}";
}

// Keeps the template's order, which the tests rely on.
std::vector<CControlKind> KindsOf(const std::vector<CControl>& controls) {
    std::vector<CControlKind> kinds;
    for (const CControl& c : controls) kinds.push_back({c.id, c.windowClass, c.text, c.style});
    return kinds;
}

TEST_F(ExeResources, MainDialogTemplateHasItsTextsStylesAndTabOrder) {
    const std::string bytes = Resource(RT_DIALOG, MAKEINTRESOURCEA(IDD_ICONSWITCH_DIALOG));
    // Fatal, because there is nothing to parse without the resource.
    ASSERT_FALSE(bytes.empty());
    const CDialog d = ParseDialog(bytes);
    // The character set checked below is a field of the extended template format only.
    EXPECT_TRUE(d.extended);
    // The whole mask is compared, so one style bit too many fails just as a missing one does.
    EXPECT_EQ(d.style, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    EXPECT_EQ(d.exStyle, static_cast<std::uint32_t>(WS_EX_APPWINDOW));
    EXPECT_EQ(d.caption, u"KELOⅡアイコン切り替え");
    EXPECT_EQ(d.fontFace, u"ＭＳ Ｐゴシック");
    EXPECT_EQ(d.pointSize, 9);
    EXPECT_EQ(d.charset, DEFAULT_CHARSET);
    // Template order is tab order; only the buttons are tab stops, neither is a default button.
    // The buttons wrap their text: at the 15-point button font the switch text needs two lines.
    const std::vector<CControlKind> expected = {
        {IDC_SWITCH_BUTTON, u"button", u"KELOⅡのアイコンをKELOライクにする",
         kChild | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE},
        {IDC_RESTORE_BUTTON, u"button", u"KELOⅡのアイコンに戻す", kChild | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE},
        {IDC_PROGRESS, u"msctls_progress32", u"Progress1", kChild | WS_BORDER},
        {IDC_STATUS_TEXT, u"static", u"static", kChild | WS_GROUP | SS_LEFT},
    };
    EXPECT_EQ(KindsOf(d.controls), expected);
}

TEST_F(ExeResources, AboutBoxTemplateHasItsFourControls) {
    const std::string bytes = Resource(RT_DIALOG, MAKEINTRESOURCEA(IDD_ABOUTBOX));
    ASSERT_FALSE(bytes.empty());
    const CDialog d = ParseDialog(bytes);
    EXPECT_EQ(d.style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    EXPECT_EQ(d.caption, u"KELOⅡアイコン切り替えのﾊﾞｰｼﾞｮﾝ情報");
    EXPECT_EQ(d.fontFace, u"ＭＳ Ｐゴシック");
    EXPECT_EQ(d.pointSize, 9);
    // The three static controls share this id, so it cannot tell them apart; their position in the
    // list does.
    const std::uint32_t none = 0xFFFF;
    // The order matters beyond this test: VersionSeenIn takes the version line from the second
    // control.
    const std::vector<CControlKind> expected = {
        {none, u"static", u"#128", kChild | SS_ICON},
        {none, u"static", kProjectVersion.AboutText(), kChild | SS_NOPREFIX},
        {none, u"static", u"Copyright (C) 2026 Tessival", kChild | WS_GROUP | SS_LEFT},
        {IDOK, u"button", u"OK", kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON},
    };
    EXPECT_EQ(KindsOf(d.controls), expected);
}

TEST_F(ExeResources, IconIsOne32PixelImageWith256Colours) {
    const std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEA(IDR_MAINFRAME));
    // A header of 6 bytes and one entry of 14. A second image would make it 34 bytes. The exact
    // size also keeps the reads below within the data.
    ASSERT_EQ(group.size(), 6u + 14u);
    // The reader moves forward with each call, so fields of no interest must be read too, or the
    // later ones would come from the wrong offset.
    CTemplateReader r(group);
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 1);  // icon
    ASSERT_EQ(r.Word(), 1);  // one image
    EXPECT_EQ(r.Byte(), 32); // width
    EXPECT_EQ(r.Byte(), 32); // height
    r.Byte();                // colour count: 0 for 256 and more
    r.Byte();
    r.Word();
    EXPECT_EQ(r.Word(), 8); // bits per pixel
    r.Dword();
    // In a resource the entry ends with the number of the RT_ICON resource holding the image,
    // where an .ico file has a file offset.
    const std::uint16_t imageId = r.Word();

    const std::string image = Resource(RT_ICON, MAKEINTRESOURCEA(imageId));
    // Only a lower bound, as the palette and the pixels follow the header.
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    // Copied rather than cast, since the string's buffer is not a BITMAPINFOHEADER object.
    std::memcpy(&header, image.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 32);
    EXPECT_EQ(header.biHeight, 64); // colour and mask
    EXPECT_EQ(header.biBitCount, 8);
}

TEST_F(ExeResources, StringTableIsJapaneseAndLoadsAsShiftJis) {
    // The list is kept by hand: a new string is checked only once its id stands here.
    for (UINT id : {IDS_ABOUTBOX,
                    IDS_APP_TITLE,
                    IDS_BACKUP_FAILED,
                    IDS_SWITCH_FAILED,
                    IDS_SWITCH_DONE,
                    IDS_BACKUP_RUNNING,
                    IDS_SWITCH_RUNNING,
                    IDS_RESTORE_FAILED,
                    IDS_RESTORE_RUNNING,
                    IDS_RESTORE_DONE,
                    IDS_MAP_READ_FAILED,
                    IDS_SWITCH_DONE_ASK_TABLE,
                    IDS_MAP_CANNOT_OPEN,
                    IDS_MAP_FEW_FIELDS,
                    IDS_MAP_PATH_IN_ID,
                    IDS_MAP_DEVICE_ID,
                    IDS_MAP_NOT_SHIFT_JIS,
                    IDS_MAP_UNCLOSED_QUOTE,
                    IDS_MAP_TEXT_AFTER_QUOTE,
                    IDS_MAP_COMMA_NEEDS_QUOTES,
                    IDS_MAP_NO_HEADER,
                    IDS_ORIGINALS_NOT_FOUND,
                    IDS_USAGE}) {
        SCOPED_TRACE(id);
        // Strings are stored in blocks of 16, numbered from 1: id 100 would lie in block 100 / 16
        // + 1 = 7, at slot 4. A block exists as soon as one of its strings does, so this proves
        // the language, and LoadStringA below proves that the string itself is there.
        EXPECT_FALSE(Resource(RT_STRING, MAKEINTRESOURCEA(id / 16 + 1)).empty()) << "no Japanese block";
        char text[512] = {};
        EXPECT_GT(LoadStringA(m_hModule, id, text, sizeof text), 0);
    }
    char title[64] = {};
    // LoadStringA converts the stored UTF-16 to the ANSI code page of the process, so the expected
    // bytes appear only where that is 932.
    LoadStringA(m_hModule, IDS_APP_TITLE, title, sizeof title);
    // Ⅱ is the CP932 pair 87 55.
    EXPECT_EQ(std::string(title), "KELO\x87\x55\x83\x41\x83\x43\x83\x52\x83\x93\x90\xd8\x82\xe8\x91\xd6\x82\xa6");
}

TEST_F(ExeResources, VersionBlockNamesTheToolInJapanese) {
    // The version functions take a path, not the module the fixture has loaded.
    const std::string exe = ExePath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, size, block.data()));

    UINT length = 0;
    // VerQueryValueA returns a pointer into the block, so the block must outlive its use.
    WORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // The length is in bytes here: one pair of a language and a code page takes 4.
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0411);
    // 1200 is UTF-16, in hex 04b0. With the language 0411 it forms the key 041104b0 under which
    // the strings are looked up below.
    EXPECT_EQ(translation[1], 1200);

    const struct {
        const char* name;
        std::string value;
    } strings[] = {
        {"FileDescription", "KELOⅡアイコン切り替え"},
        {"ProductName", "KELOⅡアイコン切り替え"},
        {"InternalName", "KELOⅡアイコン切り替え"},
        {"OriginalFilename", "Tessival.EXE"},
    };
    for (const auto& entry : strings) {
        SCOPED_TRACE(entry.name);
        char* value = nullptr;
        const std::string path = std::string("\\StringFileInfo\\041104b0\\") + entry.name;
        // Fatal, because a failed query would leave the pointer null for the comparison that
        // follows.
        ASSERT_TRUE(VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length));
        EXPECT_EQ(std::string(value), entry.value);
    }
}

// The version block, the About box and the manifest of a program built from the resource script
// with a given project version.
struct CVersionSeen {
    // What cannot be read stays zero or empty, and the comparisons in the test then report it.
    std::uint32_t fileMS = 0, fileLS = 0, productMS = 0, productLS = 0;
    std::string fileVersion, productVersion;
    std::u16string aboutText;
    std::string manifestVersion;
};

// Returns a value, so it cannot use the ASSERT macros, which need a void function. It fills in
// what it finds and leaves the judgement to the caller.
CVersionSeen VersionSeenIn(const std::string& exe) {
    CVersionSeen seen;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &handle);
    std::vector<char> block(size);
    if (size && GetFileVersionInfoA(exe.c_str(), 0, size, block.data())) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The path of a single backslash asks for the fixed, binary part of the version block.
        if (VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) {
            seen.fileMS = fixed->dwFileVersionMS;
            seen.fileLS = fixed->dwFileVersionLS;
            seen.productMS = fixed->dwProductVersionMS;
            seen.productLS = fixed->dwProductVersionLS;
        }
        char* value = nullptr;
        if (VerQueryValueA(block.data(), "\\StringFileInfo\\041104b0\\FileVersion", reinterpret_cast<void**>(&value),
                           &length))
            seen.fileVersion = value;
        if (VerQueryValueA(block.data(), "\\StringFileInfo\\041104b0\\ProductVersion", reinterpret_cast<void**>(&value),
                           &length))
            seen.productVersion = value;
    }
    // The About box and the manifest are separate resources outside the version block, so the file
    // is mapped as well.
    HMODULE hModule = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!hModule) return seen;
    const CDialog about = ParseDialog(ResourceOf(hModule, RT_DIALOG, MAKEINTRESOURCEA(IDD_ABOUTBOX)));
    // The second control, index 1, is the version line; the first is the icon.
    if (about.controls.size() > 1) seen.aboutText = about.controls[1].text;
    if (HRSRC found = FindResourceA(hModule, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST)) {
        const std::string manifest(static_cast<const char*>(LockResource(LoadResource(hModule, found))),
                                   SizeofResource(hModule, found));
        // Matched literally: the version has to follow the name directly, with one space between
        // them.
        const std::string key = "name=\"Tessival.IconSwitch\" version=\"";
        const std::size_t at = manifest.find(key);
        if (at != std::string::npos) {
            const std::size_t begin = at + key.size();
            seen.manifestVersion = manifest.substr(begin, manifest.find('"', begin) - begin);
        }
    }
    // Everything kept in the result was copied out, so nothing points into the module any more.
    FreeLibrary(hModule);
    return seen;
}

TEST(ExeVersion, EveryVersionInTheResourcesComesFromTheProjectVersion) {
    // The second program is the same script built with version 2.3.4.5: nothing in it may still
    // say the project's version.
    // The About box shows the major, minor and patch parts: the release's name.
    const struct {
        std::string exe;
        CVersion version;
        std::u16string aboutText;
    } cases[] = {
        {ExePath(), kProjectVersion, kProjectVersion.AboutText()},
        {WindowsPathOf(TESSIVAL_OTHER_VERSION_EXE), {2, 3, 4, 5}, u"KELOⅡアイコン切り替え Version 2.3.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe);
        const CVersionSeen seen = VersionSeenIn(c.exe);
        const CVersion& v = c.version;
        EXPECT_EQ(seen.fileMS, (v.major << 16) | v.minor);
        EXPECT_EQ(seen.fileLS, (v.patch << 16) | v.tweak);
        EXPECT_EQ(seen.productMS, seen.fileMS);
        EXPECT_EQ(seen.productLS, seen.fileLS);
        EXPECT_EQ(seen.fileVersion, v.Commas());
        EXPECT_EQ(seen.productVersion, v.Commas());
        EXPECT_EQ(seen.aboutText, c.aboutText);
        EXPECT_EQ(seen.manifestVersion, v.Dots());
    }
}

TEST_F(ExeResources, ManifestAsksForAdministratorAndCommonControls6) {
    HRSRC found = FindResourceA(m_hModule, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    ASSERT_NE(found, nullptr);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(m_hModule, found))),
                               SizeofResource(m_hModule, found));
    // Plain text searches, so the order of attributes and the spacing in the manifest matter. Each
    // missing piece is reported by itself.
    for (const char* needle : {
             "level=\"requireAdministrator\"", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
             ">true</dpiAware>",
             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // Windows 7
             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // Windows 8
             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // Windows 8.1
             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // Windows 10 and 11
         })
        EXPECT_NE(manifest.find(needle), std::string::npos) << needle;

    // The loader takes the manifest as the program's activation context, and inside it the
    // common controls are those of version 6.
    ACTCTXA context{};
    context.cbSize = sizeof context;
    // Without this flag lpResourceName would be ignored.
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    const std::string exe = ExePath();
    context.lpSource = exe.c_str();
    context.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    HANDLE actCtx = CreateActCtxA(&context);
    ASSERT_NE(actCtx, INVALID_HANDLE_VALUE) << GetLastError();
    // Activation applies to the current thread and is undone with this cookie.
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(actCtx, &cookie));
    ACTCTX_SECTION_KEYED_DATA redirect{};
    redirect.cbSize = sizeof redirect;
    // Succeeds only if an assembly in the active context supplies comctl32.dll.
    const BOOL redirected =
        FindActCtxSectionStringA(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, "comctl32.dll", &redirect);
    // Must happen while the context is active: outside it the plain name would lead to the older
    // common controls in the system directory.
    HMODULE comctl = LoadLibraryA("comctl32.dll");
    char path[MAX_PATH] = {};
    GetModuleFileNameA(comctl, path, sizeof path);
    DeactivateActCtx(0, cookie);
    ReleaseActCtx(actCtx);
    // Checked only now, so that a failed lookup does not leave the context active on the test's
    // thread.
    EXPECT_TRUE(redirected);
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    // The folder name of a side-by-side assembly holds its name, its publisher's key token and its
    // version. Stopping after "6.0." accepts any build of it. The path was lowercased first, since
    // its case can vary.
    EXPECT_NE(lower.find("common-controls_6595b64144ccf1df_6.0."), std::string::npos) << path;
}

TEST(ExeImports, OnlyDllsOfWindowsItself) {
    // Loaded as an image, not run: the import directory names every DLL the program needs.
    HMODULE image = LoadLibraryExA(ExePath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(image, nullptr) << GetLastError();
    const auto* base = reinterpret_cast<const BYTE*>(image);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The 32-bit layout is assumed here and confirmed by the machine check below; in a 64-bit
    // program the data directories lie at another offset.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    std::vector<std::string> dlls;
    // The table has no count: a descriptor filled with zeros ends it.
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); entry->Name;
         ++entry) {
        std::string name = reinterpret_cast<const char*>(base + entry->Name);
        // Import names keep whatever case the linker wrote, while the list below is in lower case.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return static_cast<char>(std::tolower(c)); });
        dlls.push_back(name);
    }
    // The names are already copied into strings, so the image can go.
    FreeLibrary(image);
    // With an empty list the loop below would pass without having checked anything.
    ASSERT_FALSE(dlls.empty());
    // All known DLLs of Windows (comctl32 through the manifest), which no planted copy replaces.
    const std::vector<std::string> system = {"kernel32.dll", "user32.dll",  "gdi32.dll",    "comctl32.dll",
                                             "shell32.dll",  "shlwapi.dll", "advapi32.dll", "msvcrt.dll",
                                             "ole32.dll",    "oleaut32.dll"};
    for (const std::string& dll : dlls)
        EXPECT_NE(std::find(system.begin(), system.end(), dll), system.end()) << dll << " is not part of Windows";
}

TEST(ExeHeader, AskForAddressRandomisationAndNoExecuteData) {
    HMODULE image = LoadLibraryExA(ExePath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(image, nullptr) << GetLastError();
    const auto* base = reinterpret_cast<const BYTE*>(image);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const WORD flags = nt->OptionalHeader.DllCharacteristics;
    // Copied by value, as are the flags: the headers are unmapped by FreeLibrary before the checks
    // run.
    const IMAGE_DATA_DIRECTORY relocations = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
    const WORD fileFlags = nt->FileHeader.Characteristics;
    FreeLibrary(image);
    EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE) << std::hex << flags;
    EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_NX_COMPAT) << std::hex << flags;
    // Without relocations Windows cannot move the image, whatever DYNAMIC_BASE says.
    EXPECT_GT(relocations.Size, 0u);
    EXPECT_FALSE(fileFlags & IMAGE_FILE_RELOCS_STRIPPED) << std::hex << fileFlags;
}

// A program of the same build options whose copy overruns a stack buffer: the fortified
// memcpy (or the stack canary) must end it before it returns, under the static runtime.
TEST(ExeHardening, OverrunningCopyEndsTheProgram) {
    const std::string probe = WindowsPathOf(TESSIVAL_OVERRUN_PROBE);
    // The short copy is the control case. It shows that the probe starts and ends normally, so a
    // failure with 40 comes from the overrun and not from the probe itself.
    for (const char* argument : {"4", "40"}) {
        // With no application name given, the program is taken from the command line, and the
        // quotes keep a path with spaces in one piece.
        std::string command = "\"" + probe + "\" " + argument;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // The command line parameter is a pointer to non-const, hence data() of a string that is
        // not const.
        ASSERT_TRUE(
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            << GetLastError();
        // The caller owns both handles; the thread's is not needed.
        CloseHandle(process.hThread);
        // Waiting comes first, since a process still running would report STILL_ACTIVE as its exit
        // code.
        ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0) << "the probe did not end in 30 s";
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        // A process ended by an unhandled exception has the exception's code as its exit code, so
        // the code tells a caught overrun from an ordinary exit and from a different crash, such
        // as an access violation.
        if (std::string(argument) == "4")
            EXPECT_EQ(code, 0u) << "a copy that fits must run through";
        else
            // The checked copy stops the program with a trap (the canary with a fast fail).
            EXPECT_TRUE(code == STATUS_ILLEGAL_INSTRUCTION || code == 0xC0000409u)
                << "an overrunning copy ended with " << std::hex << code;
    }
}

} // namespace
} // namespace tessival::test
