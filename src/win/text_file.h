// Whole-file reading and text-mode writing with no sharing: while the tool has one of its own
// files open, no other program can open it, and an open fails while another program holds it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "win/handles.h"
#include "win/hold_waits.h"

namespace tessival {

// Writes every byte of data to file; false when a write fails or writes nothing (a full disk).
bool WriteAll(HANDLE file, const char* data, DWORD size);

// Reads every byte of an existing file into bytes. False when the file is missing, cannot be
// opened (held open elsewhere, no right to read) or a read fails; bytes is then unspecified.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Writes a text file as the C runtime's text mode would: each "\n" is stored as CR LF.
// Output is buffered; a write error is remembered and reported by Close.
class CTextFileWriter {
public:
    CTextFileWriter() = default;
    ~CTextFileWriter() { Close(); }
    CTextFileWriter(const CTextFileWriter&) = delete;
    CTextFileWriter& operator=(const CTextFileWriter&) = delete;

    // Creates path or empties it when present. False when it cannot be opened (read-only,
    // held open elsewhere, no right to write in its folder). A path that is a link (a name
    // surrogate) is opened as the link (FILE_FLAG_OPEN_REPARSE_POINT), never followed, and
    // refused with ERROR_ACCESS_DENIED; callers check the folders on the path (IsLinkFreeBelow).
    // Any other reparse point (a cloud placeholder) is written as a plain file. An open refused
    // by a hold is tried again within holds, when given. After a false,
    // GetLastError() gives the error.
    bool Create(const std::string& path, CHoldBudget* holds = nullptr);
    void Write(std::string_view text);
    // Writes what is buffered and closes. False when any write since Create failed, or when
    // nothing was open.
    bool Close();

private:
    bool Flush();

    CUniqueFile m_file;
    std::string m_buffer;
    bool m_bFailed = false;
};

} // namespace tessival
