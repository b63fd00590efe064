// Where the tool keeps its folders, as the fixtures lay them out. size is 16 or 24; folders are
// given and returned without a trailing separator.
#pragma once

#include <string>

namespace tessival::test {

inline std::string SizeFolderName(int size) {
    return size == 16 ? "ICON16" : "ICON24";
}
inline std::string OldLookFolder(const std::string& programFolder, int size) {
    return programFolder + "\\KELO\\" + SizeFolderName(size);
}
inline std::string InstalledFolder(const std::string& drawingFolder, int size) {
    return drawingFolder + "\\" + SizeFolderName(size);
}
inline std::string BackupFolder(const std::string& programFolder, const std::string& version, int size) {
    return programFolder + "\\KELO2\\v" + version + "_" + SizeFolderName(size);
}

} // namespace tessival::test
