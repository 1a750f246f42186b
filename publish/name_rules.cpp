/*
 * Decides whether a relative name may be published, and returns the first reason it may not as a
 * sentence fragment. NameProblem first scans every byte for white space, '#', control characters,
 * backslash and the characters Windows forbids. It then splits the name on '/' and hands each step
 * to StepProblem, which checks for empty, dot, leading-dot, trailing-dot and device-name steps. An
 * empty string means the name passes.
 */
#include "publish/name_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "update/manifest_line.h"
#include "update/safe_name.h"

namespace {

std::string Quoted(std::string_view step) {
    return "\"" + std::string(step) + "\"";
}

// The checks run in order and the first match wins, so "." and ".." get the dot-step message
// rather than the leading-dot one.
std::string StepProblem(std::string_view step) {
    if (step.empty()) return "has an empty folder step (\"//\", or \"/\" at its start or end)";
    if (step == "." || step == "..") return "has a \".\" or \"..\" step";
    // Dot-names are the publisher's own (state, staging) and the mirrors refuse to serve them.
    if (step.front() == '.')
        return "has a part starting with \".\" (" + Quoted(step) +
               "): such names are reserved for the publisher's own files, which the mirrors do not serve";
    if (step.back() == '.') return "has a part ending in \".\" (" + Quoted(step) + "), which Windows drops";
    if (IsWindowsDeviceName(step, kAnyAnsiCodePage))
        return "has a part that Windows reads as a device (" + Quoted(step) + ")";
    return {};
}

}  // namespace

std::string NameProblem(std::string_view name) {
    if (name.empty()) return "is empty";
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        // This test runs before the control-character test, so a byte that both tests catch gets
        // the manifest message.
        if (IsManifestWhiteSpace(c)) return "holds a blank or other white space, which ends a name in the manifest";
        if (c == '#') return "holds \"#\", which starts a comment in the manifest";
        if (b < 0x20 || b == 0x7F) {
            char text[64];
            std::snprintf(text, sizeof text, "holds the control character 0x%02X", b);
            return text;
        }
        if (c == '\\') return "holds \"\\\", which Windows reads as a folder separator";
        // Bytes 0x80 and above pass this loop; they are not refused here.
        if (std::strchr(":<>\"|?*", c) != nullptr)
            return std::string("holds \"") + c + "\", which Windows does not allow in file names";
    }
    // Splits on every '/', so "a//b" gives an empty step and "a/" gives an empty last step, and
    // both are refused. For "a/b" the steps are "a" and then "b", and the name passes when the
    // step that ends at name.size() passes.
    for (std::size_t begin = 0;;) {
        const std::size_t end = std::min(name.find('/', begin), name.size());
        std::string problem = StepProblem(name.substr(begin, end - begin));
        if (!problem.empty()) return problem;
        if (end == name.size()) return {};
        begin = end + 1;
    }
}
