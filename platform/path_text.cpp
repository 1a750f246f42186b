#include "platform/path_text.h"

bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}

bool EndsWithSeparator(std::string_view path) {
    return !path.empty() && IsPathSeparator(path.back());
}

std::size_t FindLastSeparator(std::string_view path) {
    return path.find_last_of("/\\");
}

void CutLastPathPart(std::string& path) {
    // The last character goes even when it is a separator: that is what turns "C:\a\b\" into
    // "C:\a\" rather than leaving it as it is.
    if (path.empty()) return;
    path.pop_back();
    while (!path.empty() && !IsPathSeparator(path.back())) path.pop_back();
}

std::string RemoveNamePart(std::string_view path) {
    const std::size_t separator = FindLastSeparator(path);
    if (separator == std::string_view::npos) return {};
    return std::string(path.substr(0, separator + 1));
}

std::string FileStem(std::string_view path) {
    const std::size_t separator = FindLastSeparator(path);
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}
