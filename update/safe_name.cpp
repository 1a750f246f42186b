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

// Whether port, what follows "COM" or "LPT", is a digit Windows reads as a port number. Windows
// judges the name in UTF-16, so a superscript counts only where the code page turns these bytes
// into one.
bool IsPortDigit(std::string_view port, unsigned ansiCodePage) {
    if (port.size() == 1 && port[0] >= '0' && port[0] <= '9') return true;
    if (ansiCodePage == 65001) return port == "\xC2\xB9" || port == "\xC2\xB2" || port == "\xC2\xB3";
    if (port.size() != 1) return false;
    const unsigned char byte = static_cast<unsigned char>(port[0]);
    switch (ansiCodePage) {
    case 874:   // Thai
    case 1250:  // Central European: B9 is "ą", B2 the ogonek, B3 "ł"
    case 1251:  // Cyrillic
    case 932:   // the double-byte pages, where these bytes lead a pair
    case 936:
    case 949:
    case 950:
        return false;
    case 1253:  // Greek: B9 is a letter there
        return byte == 0xB2 || byte == 0xB3;
    default:    // 1252 and the pages that keep its upper half here (1254-1258), or unknown
        return byte == 0xB9 || byte == 0xB2 || byte == 0xB3;
    }
}

}  // namespace

bool IsWindowsDeviceName(std::string_view step, unsigned ansiCodePage) {
    std::string_view stem = step.substr(0, step.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
        if (EqualsIgnoringCase(stem, device)) return true;
    if (stem.size() < 4 ||
        !(EqualsIgnoringCase(stem.substr(0, 3), "COM") || EqualsIgnoringCase(stem.substr(0, 3), "LPT")))
        return false;
    return IsPortDigit(stem.substr(3), ansiCodePage);
}

namespace {

bool IsSafeStep(std::string_view step, unsigned ansiCodePage) {
    // An empty step ("a//b") or a "." step ("./a") is nothing to Windows: the name stays where
    // it was.
    if (step.empty() || step == ".") return true;
    // Windows drops trailing dots and blanks: ".." leaves the folder, and so do ".. " and "...";
    // "a." and "a " would be the file "a".
    if (step.back() == '.' || step.back() == ' ') return false;
    return !IsWindowsDeviceName(step, ansiCodePage);
}

}  // namespace

bool IsSafeRelativeName(std::string_view name, std::size_t folderLength, unsigned ansiCodePage) {
    if (name.empty() || folderLength + name.size() > kLongestPath) return false;
    // Two separators at the start make a UNC or device path of the name, whatever comes before.
    if (name.size() >= 2 && IsPathSeparator(name[0]) && IsPathSeparator(name[1])) return false;
    // A trailing separator, or a last "." step, names a folder, never a file.
    if (IsPathSeparator(name.back())) return false;
    if (name == "." || (name.size() >= 2 && name.back() == '.' && IsPathSeparator(name[name.size() - 2])))
        return false;
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr(":<>\"|?*", c) != nullptr) return false;
    }
    std::size_t begin = 0;
    while (true) {
        std::size_t end = begin;
        while (end < name.size() && !IsPathSeparator(name[end])) ++end;
        if (!IsSafeStep(name.substr(begin, end - begin), ansiCodePage)) return false;
        if (end == name.size()) return true;
        begin = end + 1;
    }
}
