#include "platform/first_line.h"

#include <algorithm>

std::string TakeFirstLine(std::string_view text, int limit) {
    const std::size_t lineEnd = text.find('\n');
    if (limit <= 0) return std::string(text.substr(0, lineEnd));
    const std::size_t withLineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    return std::string(text.substr(0, std::min(withLineEnd, static_cast<std::size_t>(limit) - 1)));
}
