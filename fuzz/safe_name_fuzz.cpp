// IsSafeRelativeName on names from manifests and pack archives. Input: one byte of folder length
// (times two, so the whole path limit is reached), then the name. An accepted name is checked
// against the rules it must meet.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "update/safe_name.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t folderLength = static_cast<std::size_t>(data[0]) * 2;
    const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!IsSafeRelativeName(name, folderLength, kAnyAnsiCodePage)) return 0;

    FUZZ_CHECK(!name.empty() && folderLength + name.size() <= 259);
    FUZZ_CHECK(!(name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])));
    FUZZ_CHECK(!IsSeparator(name.back()));
    for (char c : name) {
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
        FUZZ_CHECK(std::strchr(":<>\"|?*", c) == nullptr || c == '\0');
    }
    // Every step: "." or not ending in "." or " " (so never ".."); the last step not ".".
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = begin;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        const std::string_view step = name.substr(begin, end - begin);
        if (!step.empty() && step != ".") FUZZ_CHECK(step.back() != '.' && step.back() != ' ');
        if (end == name.size()) FUZZ_CHECK(step != ".");
        begin = end + 1;
    }
    // A shorter folder leaves room for the same name.
    if (folderLength > 0) FUZZ_CHECK(IsSafeRelativeName(name, folderLength - 1, kAnyAnsiCodePage));
    // No code page refuses what every code page accepts.
    FUZZ_CHECK(IsSafeRelativeName(name, folderLength, 1250) && IsSafeRelativeName(name, folderLength, 1252));
    return 0;
}
