// The message catalogue: texts from the string table.
#include "runs/messages.h"

#include <vector>

namespace tessival {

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

std::string FormatText(UINT id, std::initializer_list<std::string> args) {
    std::string text = LoadText(id);
    std::size_t n = 1;
    for (const std::string& arg : args) {
        const std::string mark = "%" + std::to_string(n++);
        const std::size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), arg);
    }
    return text;
}

std::wstring FormatWideText(UINT id, const std::wstring& arg) {
    // With no buffer, LoadStringW gives the text in the resource itself, which has no end mark.
    const wchar_t* resource = nullptr;
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<wchar_t*>(&resource), 0);
    if (length <= 0 || !resource) return {};
    std::wstring text(resource, static_cast<std::size_t>(length));
    for (std::size_t at = text.find(L"%1"); at != std::wstring::npos; at = text.find(L"%1", at + arg.size()))
        text.replace(at, 2, arg);
    return text;
}

} // namespace tessival
