// Loading the icon ID map from the program folder.
#include "files/icon_map.h"

#include "files/text_file.h"
#include "files/work_context.h"

namespace tessival {

bool CWorkContext::LoadIconMap(CMapLoadResult* result) {
    std::string bytes;
    // Opened without sharing, so a map that another program holds open is not read half-written.
    if (!ReadWholeFile(m_strProgramFolder + kIconMapFile, bytes)) {
        if (result) *result = CMapLoadResult{MAP_CANNOT_OPEN, 0};
        return false;
    }
    m_records.clear();
    return ParseIconMapFile(bytes, m_records, SystemLeadBytes(), result);
}

} // namespace tessival
