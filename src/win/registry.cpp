// Registry keys and values.
#include "win/registry.h"

#include <cstring>
#include <vector>

namespace tessival {

LONG CRegistryKey::Open(HKEY root, const std::string& name, REGSAM access) {
    // put() closes the key held before the call, so one object can be reopened, but a failed open
    // leaves it holding none.
    return RegOpenKeyExA(root, name.c_str(), 0, access, m_key.put());
}

LONG CRegistryKey::Create(HKEY root, const std::string& name, REGSAM access) {
    // An existing key is opened as it stands, and the caller is not told which of the two
    // happened.
    return RegCreateKeyExA(root, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, m_key.put(),
                           nullptr);
}

LONG CRegistryKey::QueryString(const char* valueName, std::string& out, DWORD bufferBytes) const {
    // Cleared before the first read, so every failure below leaves out empty.
    out.clear();
    DWORD type = 0;
    if (bufferBytes != 0) {
        std::vector<BYTE> buffer(bufferBytes, 0);
        DWORD size = bufferBytes;
        // The type is not examined: whatever bytes the value holds are taken as text.
        const LONG status = RegQueryValueExA(m_key.get(), valueName, nullptr, &type, buffer.data(), &size);
        // The buffer's contents are undefined when the value does not fit.
        if (status == ERROR_MORE_DATA) return status;
        // The search covers the whole zero-filled buffer, not just the bytes read. With
        // bufferBytes 4, "abc" stored without its NUL ends at the untouched fourth byte, while
        // "abcd" has no NUL and is refused.
        const void* nul = std::memchr(buffer.data(), 0, bufferBytes);
        // A full buffer with no NUL: as much text as the buffer holds, so too long to take.
        if (status == ERROR_SUCCESS && nul == nullptr) return ERROR_MORE_DATA;
        if (status != ERROR_SUCCESS) return status;
        out.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<const BYTE*>(nul) - buffer.data());
        return ERROR_SUCCESS;
    }
    DWORD size = 0;
    // With no data pointer, the call gives only the type and the size in bytes.
    LONG status = RegQueryValueExA(m_key.get(), valueName, nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) return status;
    if (type != REG_SZ) return ERROR_INVALID_DATATYPE;
    // The registry may hold a string without its NUL: the extra zero byte ends it, so 3 stored
    // bytes get a buffer of 4.
    std::vector<char> buffer(size + 1, '\0');
    // size still holds the first answer, so a value that has grown in between fails here instead
    // of overrunning the buffer.
    status = RegQueryValueExA(m_key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (status != ERROR_SUCCESS) return status;
    // Checked again, as another program may have replaced the value between the calls.
    if (type != REG_SZ) return ERROR_INVALID_DATATYPE;
    out.assign(buffer.data());
    return ERROR_SUCCESS;
}

LONG CRegistryKey::QueryDword(const char* valueName, DWORD& value) const {
    DWORD type = 0, read = 0, size = sizeof read;
    const LONG status = RegQueryValueExA(m_key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
    if (status != ERROR_SUCCESS) return status;
    // A REG_DWORD can be stored with fewer than 4 bytes. value is assigned only after this check,
    // so a failure leaves the caller's default intact.
    if (type != REG_DWORD || size != sizeof read) return ERROR_INVALID_DATATYPE;
    value = read;
    return ERROR_SUCCESS;
}

LONG CRegistryKey::SetString(const char* valueName, const std::string& value) {
    return RegSetValueExA(m_key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

LONG CRegistryKey::SetDword(const char* valueName, DWORD value) {
    return RegSetValueExA(m_key.get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG CRegistryKey::Flush() {
    return RegFlushKey(m_key.get());
}

LONG ReadRegistryString(HKEY root, const std::string& subKey, const char* valueName, REGSAM view, std::string& out,
                        DWORD bufferBytes) {
    // A key that cannot be opened leaves out as it was.
    CRegistryKey key;
    const LONG status = key.Open(root, subKey, KEY_READ | view);
    if (status != ERROR_SUCCESS) return status;
    return key.QueryString(valueName, out, bufferBytes);
}

} // namespace tessival
