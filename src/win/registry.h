// Registry keys and values: one key class whose calls return the registry's LONG error, and one
// string reader. The caller decides what a failure tells the user.
#pragma once

#include <windows.h>

#include <string>

#include "win/handles.h"

namespace tessival {

// The view every key of the tool is opened in: the 32-bit one, where the installation has always
// kept its values (Wow6432Node on 64-bit Windows), whatever the bitness of Windows.
inline constexpr REGSAM kRegistryView32 = KEY_WOW64_32KEY;

class CRegistryKey {
public:
    // access holds the rights and the view (kRegistryView32).
    LONG Open(HKEY root, const std::string& name, REGSAM access);
    LONG Create(HKEY root, const std::string& name, REGSAM access);

    // A string value, without its terminating NUL; a null valueName reads the key's default value.
    // With bufferBytes 0 the value must be REG_SZ and may be of any length. With a buffer size,
    // the value is read into a buffer of that many bytes whatever its type, and must hold a NUL
    // within them: a value that fills the buffer is too long (ERROR_MORE_DATA), and out is empty.
    LONG QueryString(const char* valueName, std::string& out, DWORD bufferBytes = 0) const;
    // A REG_DWORD value; ERROR_INVALID_DATATYPE for a value of another type or size.
    LONG QueryDword(const char* valueName, DWORD& value) const;
    LONG SetString(const char* valueName, const std::string& value);
    LONG SetDword(const char* valueName, DWORD value);
    // Writes the key's values through to the disk before it returns.
    LONG Flush();

private:
    CUniqueKey m_key;
};

// Opens subKey below root for reading in view and reads one string value, as
// CRegistryKey::QueryString does; a key that cannot be opened leaves out as it was.
LONG ReadRegistryString(HKEY root, const std::string& subKey, const char* valueName, REGSAM view, std::string& out,
                        DWORD bufferBytes = 0);

} // namespace tessival
