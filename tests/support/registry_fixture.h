// Writes the installation's registry values in the test prefix and removes them afterwards.
#pragma once

#include <windows.h>

#include <string>

namespace tessival::test {

class CInstallRegistry {
public:
    // Starts from no installation key and no record of the tool's own (the state of a machine
    // the tool has never switched), and removes both again at the end.
    CInstallRegistry();
    ~CInstallRegistry();
    CInstallRegistry(const CInstallRegistry&) = delete;
    CInstallRegistry& operator=(const CInstallRegistry&) = delete;

    // Creates the installation key with no values.
    void CreateKey();
    void SetCurVer(const std::string& version) { SetRaw("", "CurVer", REG_SZ, version + '\0'); }
    // The Drawing key of a version, with its default value.
    void SetDrawing(const std::string& version, const std::string& folder) {
        SetRaw(version + "\\Drawing", nullptr, REG_SZ, folder + '\0');
    }
    // Any value below the installation key, with its bytes exactly as given.
    void SetRaw(const std::string& subKey, const char* valueName, DWORD type, const std::string& bytes);
    // Version 5.0 with its Drawing folder: the usual installation.
    void Install(const std::string& drawingFolder, const std::string& version = "5.0") {
        SetCurVer(version);
        SetDrawing(version, drawingFolder);
    }
    // Removes the tool's record of every version, as if it had never switched here.
    static void ClearRecord();
};

} // namespace tessival::test
