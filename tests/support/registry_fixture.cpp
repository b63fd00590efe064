// Installation values in the test prefix's HKEY_LOCAL_MACHINE.
#include "support/registry_fixture.h"

#include <stdexcept>

#include "files/icon_sets.h"
#include "files/registry_record.h"

namespace tessival::test {

// Clears two key trees under HKEY_LOCAL_MACHINE when the object is made and again when it goes, so
// that values left by an aborted run do not reach the next test. Deletion results are ignored,
// since either key may be absent.
CInstallRegistry::CInstallRegistry() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kInstallKey);
    ClearRecord();
}

CInstallRegistry::~CInstallRegistry() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kInstallKey);
    ClearRecord();
}

void CInstallRegistry::ClearRecord() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kRecordKey);
}

void CInstallRegistry::CreateKey() {
    SetRaw("", nullptr, 0, {});
}

void CInstallRegistry::SetRaw(const std::string& subKey, const char* valueName, DWORD type, const std::string& bytes) {
    std::string path = kInstallKey;
    if (!subKey.empty()) path += "\\" + subKey;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot create key " + path);
    LONG status = ERROR_SUCCESS;
    // Type 0 stops once the key exists, which is all CreateKey asks for. Strings must bring their
    // own NUL: SetCurVer("5.0") stores 4 bytes.
    if (type != 0)
        status = RegSetValueExA(key, valueName, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size()));
    // Closed before the status is checked, so the throw leaks no handle.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) throw std::runtime_error("cannot set value in " + path);
}

} // namespace tessival::test
