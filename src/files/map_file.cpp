// Loading the icon ID map from the program folder.
#include "files/map_file.h"

#include "map/map_encoding.h"
#include "win/code_page.h"
#include "win/text_file.h"

namespace tessival {

bool LoadIconMap(CWorkContext& work, CMapLoadResult* result) {
    std::string bytes;
    // Opened without sharing, so a map that another program holds open is not read half-written.
    if (!ReadWholeFile(work.m_strProgramFolder + kIconMapFile, bytes)) {
        if (result) *result = CMapLoadResult{MapFailure::kCannotOpen, 0};
        return false;
    }
    work.m_records.clear();
    return ParseIconMapFile(bytes, work.m_records, SystemLeadBytes(), result);
}

} // namespace tessival
