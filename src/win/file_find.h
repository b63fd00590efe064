// A walk over the plain files of one folder: every walk of the tool goes through it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "win/handles.h"

namespace tessival {

// Yields the plain files of a folder in the order the file system returns them. Folders, "."
// and ".." among them, are skipped; hidden, system and read-only files are plain files. A
// folder that is missing or cannot be read yields nothing.
class CFileEnumerator {
public:
    // folder may be given with or without a trailing separator.
    explicit CFileEnumerator(const std::string& folder);

    // The next plain file's name; false at the end.
    bool Next(std::string& name);
    // The size of the file Next last gave, from the same folder entry.
    ULONGLONG Size() const { return (static_cast<ULONGLONG>(m_data.nFileSizeHigh) << 32) | m_data.nFileSizeLow; }
    // The last-write time of that file (a FILETIME as one number), from the same entry: with the
    // size, what tells a changed file from the one a list or a record names, with no read.
    std::uint64_t LastWrite() const {
        return (static_cast<std::uint64_t>(m_data.ftLastWriteTime.dwHighDateTime) << 32) |
               m_data.ftLastWriteTime.dwLowDateTime;
    }
    // The folder with a trailing separator, to put before a name.
    const std::string& Folder() const { return m_strFolder; }

private:
    std::string m_strFolder;
    CUniqueFind m_find;
    WIN32_FIND_DATAA m_data{};
    bool m_bStarted = false;
};

// True when folder holds at least one plain file. A copy into a folder without any creates every
// file, and need not ask for each whether it is there: under Wine a name that is not there costs
// a search of the whole folder.
bool HoldsPlainFile(const std::string& folder);

} // namespace tessival
