// Whole-file reading and text-mode writing with no sharing.
#include "win/text_file.h"

#include "win/link_check.h"

namespace tessival {

namespace {
constexpr std::size_t kFlushSize = 64 * 1024;
constexpr DWORD kReadChunk = 64 * 1024;
} // namespace

bool WriteAll(HANDLE file, const char* data, DWORD size) {
    while (size) {
        DWORD written = 0;
        if (!WriteFile(file, data, size, &written, nullptr) || !written) return false;
        data += written;
        size -= written;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    CUniqueFile file(
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    bytes.clear();
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 30))
        // Room for the last, empty read too, so the buffer is never moved while it fills.
        bytes.reserve(static_cast<std::size_t>(size.QuadPart) + kReadChunk);
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + kReadChunk);
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + had, kReadChunk, &got, nullptr)) return false;
        bytes.resize(had + got);
        if (got == 0) return true;
    }
}

namespace {

// The file a handle has open, as the volume and the file system number it.
bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

} // namespace

bool CTextFileWriter::Create(const std::string& path, CHoldBudget* holds) {
    Close();
    m_bFailed = false;
    CHoldWaits waits(holds);
    // A link put in place after the caller's check is opened itself, never followed. CREATE_ALWAYS
    // may not be given with FILE_FLAG_OPEN_REPARSE_POINT: the file is opened or created, looked at,
    // and only then emptied.
    for (;;) {
        m_file.reset(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (m_file) break;
        const DWORD error = GetLastError();
        if (!waits.Retry(error, path)) {
            // The open's own error, for a caller that tells the user why.
            SetLastError(error);
            return false;
        }
    }
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    const auto fail = [&](DWORD error) {
        m_file.reset();
        SetLastError(error);
        return false;
    };
    // A handle that tells no attributes (a device) is written as it is: it was not followed.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(m_file.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (IsLinkAttribute(tag.FileAttributes, tag.ReparseTag)) return fail(ERROR_ACCESS_DENIED);
        // A cloud placeholder, a deduplicated or a compressed file: written through its file
        // system's filter as any program writes it, and refused if another file stands there now.
        BY_HANDLE_FILE_INFORMATION held{}, reopened{};
        if (!GetFileInformationByHandle(m_file.get(), &held)) return fail(GetLastError());
        m_file.reset(
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!m_file) return fail(GetLastError());
        if (!GetFileInformationByHandle(m_file.get(), &reopened)) return fail(GetLastError());
        if (!SameFile(held, reopened)) return fail(ERROR_ACCESS_DENIED);
    }
    LARGE_INTEGER size{};
    if (existed && (!GetFileSizeEx(m_file.get(), &size) || size.QuadPart > 0) && !SetEndOfFile(m_file.get()))
        return fail(GetLastError());
    return true;
}

void CTextFileWriter::Write(std::string_view text) {
    if (!m_file) return;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            m_buffer.append(text.substr(start));
            break;
        }
        m_buffer.append(text.substr(start, lf - start));
        m_buffer.append("\r\n");
        start = lf + 1;
    }
    if (m_buffer.size() >= kFlushSize) Flush();
}

bool CTextFileWriter::Flush() {
    if (m_buffer.empty()) return true;
    if (!WriteAll(m_file.get(), m_buffer.data(), static_cast<DWORD>(m_buffer.size()))) m_bFailed = true;
    // What could not be written is dropped: retrying a full disk only repeats the error.
    m_buffer.clear();
    return !m_bFailed;
}

bool CTextFileWriter::Close() {
    if (!m_file) return false;
    Flush();
    if (!CloseHandle(m_file.release())) m_bFailed = true;
    return !m_bFailed;
}

} // namespace tessival
