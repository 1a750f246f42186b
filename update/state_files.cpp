#include "update/state_files.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/unique_resource.h"
#include "update/manifest_line.h"

ManifestFiles GetManifestFiles(const std::string& destFolder, const std::string& manifestName) {
    const std::string manifest = destFolder + manifestName + ".cfg";
    return {manifest, manifest + ".new", manifest + ".his", manifest + ".his.tmp"};
}

std::string StarterVersionName(const std::string& starter) { return starter + "/" + starter + ".ver"; }

std::string StarterNewVersionName(const std::string& starter) { return starter + "/" + starter + ".nv"; }

std::uint32_t ParseStarterVersion(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsManifestWhiteSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

    // Accumulated as a magnitude up to one past INT_MAX, so both ends saturate the way the
    // runtime's atoi does instead of wrapping into some other version number.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > limit) magnitude = limit;
    }
    const long long value = negative ? -magnitude : magnitude;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

std::uint32_t ReadStarterVersion(const std::string& destFolder, const std::string& starter) {
    UniqueFile file(std::fopen((destFolder + StarterVersionName(starter)).c_str(), "r"));
    if (!file) return 0;
    // Only the first line counts: white space before the number may not reach into the next one.
    std::string line;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, file.get())) {
        line += chunk;
        if (std::strchr(chunk, '\n')) break;
    }
    const std::size_t lineEnd = line.find('\n');
    if (lineEnd != std::string::npos) line.erase(lineEnd);
    return ParseStarterVersion(line);
}
