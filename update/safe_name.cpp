#include "update/safe_name.h"

#include <cstring>

#include "platform/path_text.h"

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (AsciiUpper(text[i]) != upper[i]) return false;
    return true;
}

}  // namespace

bool IsWindowsDeviceName(std::string_view step) {
    std::string_view stem = step.substr(0, step.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
        if (EqualsIgnoringCase(stem, device)) return true;
    if (stem.size() != 4 ||
        !(EqualsIgnoringCase(stem.substr(0, 3), "COM") || EqualsIgnoringCase(stem.substr(0, 3), "LPT")))
        return false;
    // Windows reserves COM0-COM9 and LPT0-LPT9, and the ports with a superscript digit. Bytes B9,
    // B2, B3 are those superscripts where the ANSI code page is 1252; refusing them costs nothing.
    const unsigned char port = static_cast<unsigned char>(stem[3]);
    return (port >= '0' && port <= '9') || port == 0xB9 || port == 0xB2 || port == 0xB3;
}

namespace {

bool IsSafeStep(std::string_view step) {
    // An empty step inside the name ("a//b") is harmless: Windows reads the doubled separator as
    // one.
    if (step.empty()) return true;
    if (step == "." || step == "..") return false;
    if (step.back() == '.' || step.back() == ' ') return false;
    return !IsWindowsDeviceName(step);
}

}  // namespace

bool IsSafeRelativeName(std::string_view name, std::size_t folderLength) {
    if (name.empty() || folderLength + name.size() > LONGEST_PATH) return false;
    // A leading separator makes the name absolute; a trailing one names a folder, never a file.
    if (IsPathSeparator(name.front()) || IsPathSeparator(name.back())) return false;
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr(":<>\"|?*", c) != nullptr) return false;
    }
    std::size_t begin = 0;
    while (true) {
        std::size_t end = begin;
        while (end < name.size() && !IsPathSeparator(name[end])) ++end;
        if (!IsSafeStep(name.substr(begin, end - begin))) return false;
        if (end == name.size()) return true;
        begin = end + 1;
    }
}
