// Temporary folders and byte-exact file helpers for tests that work on real files.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessival::test {

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class CTestFolder {
public:
    explicit CTestFolder(const std::string& nameHint = "t");
    ~CTestFolder();
    CTestFolder(const CTestFolder&) = delete;
    CTestFolder& operator=(const CTestFolder&) = delete;

    // The folder, without a trailing separator.
    const std::string& Path() const { return m_strPath; }
    // The folder with a trailing separator, as a program folder is given.
    std::string Dir() const { return m_strPath + "\\"; }
    std::string operator/(const std::string& relative) const { return m_strPath + "\\" + relative; }

private:
    std::string m_strPath;
};

void MakeDirs(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// WriteBytes, then a last-write time set later than the clock's and than every earlier call's (a
// minute ahead, and a second more for each call), as a newer file has: no time resolution of a
// file system, nor two writes in one tick, can give it the time of a file written before it.
void WriteLaterBytes(const std::string& path, const std::string& bytes);
std::optional<std::string> ReadBytes(const std::string& path);
// Names of the plain files in a folder, sorted.
std::vector<std::string> ListFiles(const std::string& folder);
// Removes a folder and everything below it; read-only entries too.
void RemoveTree(const std::string& path);
// A small, valid 1-bit BMP whose pixels are derived from seed, so that two seeds never match.
std::string MakeBmp(unsigned seed, int size = 16);

} // namespace tessival::test
