// Registers a recorder as the program that opens a file type, and reads back what it received.
#include "support/shell_association.h"

#include <stdexcept>

#include "win/handles.h"
#include "support/wine_paths.h"

#ifndef TESSIVAL_SHELL_RECORDER
#error "the build names the recorder program in TESSIVAL_SHELL_RECORDER"
#endif

namespace tessival::test {

namespace {

// Wine 8 does not merge HKEY_CURRENT_USER\Software\Classes into the classes root the shell
// reads, so the association goes straight into HKEY_CLASSES_ROOT.
const HKEY kRoot = HKEY_CLASSES_ROOT;
constexpr DWORD kPollMs = 20;

// Opens the key if it exists and creates it, with its missing parents, if it does not, so the same
// call serves the first registration and putting an old value back. Either failure throws.
void SetDefaultValue(const std::string& keyPath, const std::string& value) {
    CUniqueKey key;
    if (RegCreateKeyExA(kRoot, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create key " + keyPath);
    // REG_SZ data counts its terminating NUL, hence the size plus one.
    if (RegSetValueExA(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set the default value of " + keyPath);
}

} // namespace

std::string CShellAssociation::RecorderPath() {
    // The build knows the recorder by its Unix path.
    static const std::string path = WindowsPathOf(TESSIVAL_SHELL_RECORDER);
    return path;
}

// The record file's path is built from m_folder, so m_folder must stay declared before
// m_strRecordFile: members are initialised in declaration order. For ".html" the ProgId is
// "Tessival.TestRecorder.html".
CShellAssociation::CShellAssociation(const std::string& extension)
    : m_strExtension(extension), m_strProgId("Tessival.TestRecorder" + extension), m_folder("shell"),
      m_strRecordFile(m_folder / "received.txt") {
    const std::string& extKey = m_strExtension;
    CUniqueKey existing;
    // The earlier state has to be read before the writes below replace it; the destructor picks
    // its way back from these two flags and the old value.
    if (RegOpenKeyExA(kRoot, extKey.c_str(), 0, KEY_READ, existing.put()) == ERROR_SUCCESS) {
        m_bHadExtensionKey = true;
        char buffer[1024] = {};
        // One byte is held back so that the zeroed buffer stays terminated even if the stored
        // value has no NUL.
        DWORD size = sizeof buffer - 1;
        if (RegQueryValueExA(existing.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) ==
            ERROR_SUCCESS) {
            m_bHadDefault = true;
            m_strOldDefault = buffer;
        }
    }
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about a literal plus a temporary string.
    m_strCommand.append("\"").append(RecorderPath()).append("\" \"").append(m_strRecordFile).append("\" \"%1\"");
    // The ProgId gets its command before the extension points to it, so the shell never finds an
    // extension whose ProgId has no command.
    SetDefaultValue(m_strProgId + "\\shell\\open\\command", m_strCommand);
    SetDefaultValue(extKey, m_strProgId);
}

// Undoes the registration in one of three ways: an extension key that did not exist goes entirely,
// an old default value is written back, and a key that had no default loses just that value.
CShellAssociation::~CShellAssociation() {
    const std::string& extKey = m_strExtension;
    if (!m_bHadExtensionKey) {
        RegDeleteTreeA(kRoot, extKey.c_str());
    } else if (m_bHadDefault) {
        // SetDefaultValue throws, and an exception leaving a destructor ends the process.
        // Swallowing it also lets the ProgId below be removed.
        try {
            SetDefaultValue(extKey, m_strOldDefault);
        } catch (const std::exception&) {
        }
    } else {
        CUniqueKey key;
        if (RegOpenKeyExA(kRoot, extKey.c_str(), 0, KEY_WRITE, key.put()) == ERROR_SUCCESS)
            RegDeleteValueA(key.get(), nullptr);
    }
    RegDeleteTreeA(kRoot, m_strProgId.c_str());
}

namespace {
// Returns the text before each line feed and drops an unfinished tail: "a", LF, "b" gives only
// "a". A file that cannot be opened gives an empty list.
std::vector<std::string> WholeLines(const std::string& file) {
    std::vector<std::string> lines;
    const auto bytes = ReadBytes(file);
    if (!bytes) return lines;
    std::size_t start = 0;
    for (std::size_t lf; (lf = bytes->find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(bytes->substr(start, lf - start));
    return lines;
}
} // namespace

std::vector<std::string> CShellAssociation::Openers() const {
    return WholeLines(m_strRecordFile + ".opener");
}

std::vector<std::string> CShellAssociation::Received() const {
    std::vector<std::string> paths;
    const auto bytes = ReadBytes(m_strRecordFile);
    if (!bytes) return paths;
    // Only whole lines: a recorder may be writing right now.
    std::size_t start = 0;
    for (std::size_t lf; (lf = bytes->find('\n', start)) != std::string::npos; start = lf + 1)
        paths.push_back(bytes->substr(start, lf - start));
    return paths;
}

// Reads the record file anew on each round and looks at the clock only afterwards, so a timeout of
// 0 still reads once. The result can hold more than count paths.
std::vector<std::string> CShellAssociation::WaitForReceived(std::size_t count, DWORD timeoutMs) const {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        std::vector<std::string> paths = Received();
        if (paths.size() >= count || GetTickCount64() >= deadline) return paths;
        Sleep(kPollMs);
    }
}

} // namespace tessival::test
