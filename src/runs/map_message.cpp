// The text of box 118, from the string table.
#include "runs/map_message.h"

#include "runs/messages.h"

namespace tessival {

namespace {

UINT ReasonText(MapFailure reason) {
    switch (reason) {
    case MapFailure::kCannotOpen:
        return IDS_MAP_CANNOT_OPEN;
    case MapFailure::kEmptyLine:
        return IDS_MAP_EMPTY_LINE;
    case MapFailure::kFewFields:
        return IDS_MAP_FEW_FIELDS;
    case MapFailure::kPathInId:
        return IDS_MAP_PATH_IN_ID;
    case MapFailure::kDeviceId:
        return IDS_MAP_DEVICE_ID;
    case MapFailure::kNotShiftJis:
        return IDS_MAP_NOT_SHIFT_JIS;
    default:
        return 0;
    }
}

} // namespace

std::string MapFailureText(const CMapLoadResult& result) {
    std::string text = LoadText(IDS_MAP_READ_FAILED);
    const UINT reasonId = ReasonText(result.m_reason);
    if (reasonId == 0) return text;
    std::string reason = LoadText(reasonId);
    // "%" and digits are never trail bytes, so the mark is found by bytes.
    const std::size_t mark = reason.find("%1");
    if (mark != std::string::npos) reason.replace(mark, 2, std::to_string(result.m_nLine));
    return text + "\n" + reason;
}

} // namespace tessival
