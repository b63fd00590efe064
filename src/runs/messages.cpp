// The message catalogue: texts from the string table, and message boxes owned by the main dialog.
#include "runs/messages.h"

#include <atomic>
#include <vector>

namespace tessival {

namespace {
std::atomic<HWND> g_hMessageOwner{nullptr};
}

std::string LoadText(UINT id) {
    std::vector<char> buffer(512);
    for (;;) {
        const int length = LoadStringA(GetModuleHandleA(nullptr), id, buffer.data(), static_cast<int>(buffer.size()));
        if (length <= 0) return {};
        // A text that filled the buffer may have been cut: try again with more room.
        if (length < static_cast<int>(buffer.size()) - 2) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

void SetMessageOwner(HWND owner) { g_hMessageOwner.store(owner); }

HWND GetMessageOwner() { return g_hMessageOwner.load(); }

int ShowMessage(UINT id, UINT style) { return ShowMessage(id, LoadText(IDS_APP_TITLE), style); }

int ShowMessage(UINT id, const std::string& caption, UINT style) {
    return ShowMessage(LoadText(id), caption, style);
}

int ShowMessage(const std::string& text, const std::string& caption, UINT style) {
    return MessageBoxA(GetMessageOwner(), text.c_str(), caption.c_str(), style);
}

} // namespace tessival
