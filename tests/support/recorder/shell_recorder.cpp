// Stands in for the program the shell starts for a document: appends one line to the file
// named by its first argument, holding its further arguments joined by single spaces, and the
// name of the program that started it to that file's ".opener" companion.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

namespace {

// The executable name of the parent process: Explorer when the desktop's shell opened the
// document, the calling program when it called ShellExecute itself.
std::string ParentName() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return "?";
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    std::string name = "?";
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == parent) name = entry.szExeFile;
    CloseHandle(snapshot);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

bool AppendLine(const std::string& file, const std::string& line) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE handle = CreateFileA(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            const BOOL ok = WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            CloseHandle(handle);
            return ok && written == line.size();
        }
        Sleep(10);
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string line;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) line += ' ';
        line += argv[i];
    }
    line += '\n';
    // Several recorders may start at once; each appends its line in one write. The opener goes
    // first, so that a test that sees the path also sees who opened it.
    const bool opener = AppendLine(std::string(argv[1]) + ".opener", ParentName() + "\n");
    return AppendLine(argv[1], line) && opener ? 0 : 1;
}
