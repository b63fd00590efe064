// Loading the icon ID map from the program folder.
#include "files/icon_map.h"

#include "files/text_file.h"
#include "files/work_context.h"

namespace tessival {

bool CWorkContext::LoadIconMap() {
    std::string bytes;
    // Opened without sharing, so a map that another program holds open is not read half-written.
    if (!ReadWholeFile(m_strProgramFolder + kIconMapFile, bytes)) return false;
    m_records.clear();
    return ParseIconMap(bytes, m_records, SystemLeadBytes());
}

} // namespace tessival
