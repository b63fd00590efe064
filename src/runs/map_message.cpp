// The text of box 118, from the string table.
#include "runs/map_message.h"

#include "runs/messages.h"

namespace tessival {

namespace {

// Gives 0 where there is no reason to name; MapFailureText tests for that before it formats a
// second line.
UINT ReasonText(MapFailure reason) {
    switch (reason) {
    case MapFailure::kCannotOpen:
        return IDS_MAP_CANNOT_OPEN;
    case MapFailure::kFewFields:
        return IDS_MAP_FEW_FIELDS;
    case MapFailure::kPathInId:
        return IDS_MAP_PATH_IN_ID;
    case MapFailure::kDeviceId:
        return IDS_MAP_DEVICE_ID;
    case MapFailure::kNotShiftJis:
        return IDS_MAP_NOT_SHIFT_JIS;
    case MapFailure::kFullWidthComma:
        return IDS_MAP_FULLWIDTH_COMMA;
    case MapFailure::kTabSeparated:
        return IDS_MAP_TAB_SEPARATED;
    case MapFailure::kUnclosedQuote:
        return IDS_MAP_UNCLOSED_QUOTE;
    case MapFailure::kTextAfterQuote:
        return IDS_MAP_TEXT_AFTER_QUOTE;
    case MapFailure::kNoHeader:
        return IDS_MAP_NO_HEADER;
    // A MapFailure value added without a case of its own also lands here, and its box then shows
    // text 118 with no reason.
    default:
        return 0;
    }
}

} // namespace

std::string MapFailureText(const CMapLoadResult& result) {
    std::string text = LoadText(IDS_MAP_READ_FAILED);
    const UINT reasonId = ReasonText(result.m_reason);
    if (reasonId == 0) return text;
    return text + "\n" + FormatText(reasonId, {std::to_string(result.m_nLine)});
}

} // namespace tessival
