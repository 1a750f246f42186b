#include "update/manifest_directive.h"

#include <algorithm>
#include <cstddef>

#include "update/manifest_line.h"

namespace {

struct DirectivePattern {
    ManifestDirective directive;
    std::string_view pattern;
    int fields;
    // "if was ... processed": the characters dropped before the rest is compared with the
    // processed list. A fixed count, not what the pattern happened to match, so a condition
    // written with other spacing compares a shifted text and finds nothing.
    std::string_view conditionPrefix;
};

// After "endif", in the order the directives are tried.
constexpr DirectivePattern kPatterns[] = {
    {ManifestDirective::File, "file: %u %s", 2, {}},
    {ManifestDirective::IncludeCommon, "include common: %s", 1, {}},
    {ManifestDirective::DeleteObsolete, "delete absolete: %s", 1, {}},
    {ManifestDirective::Unpack, "unpack: %s", 1, {}},
    {ManifestDirective::Ena, "ena: %d", 1, {}},
    {ManifestDirective::IfExtDefined, "if ext defined %s", 1, {}},
    {ManifestDirective::IfWasProcessed, "if was processed file: %u %s", 2, "if was processed "},
    {ManifestDirective::IfWasNotProcessed, "if was not processed file: %u %s", 2, "if was not processed "},
    {ManifestDirective::IfWasLocalProcessed, "if was local processed file: %u %s", 2, "if was local processed "},
    {ManifestDirective::IfWasNotLocalProcessed, "if was not local processed file: %u %s", 2,
     "if was not local processed "},
};
static_assert(kPatterns[6].conditionPrefix.size() == 17 && kPatterns[7].conditionPrefix.size() == 21 &&
                  kPatterns[8].conditionPrefix.size() == 23 && kPatterns[9].conditionPrefix.size() == 27,
              "published manifests rely on these prefix lengths");

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipWhiteSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && IsManifestWhiteSpace(text[at])) ++at;
    return at;
}

}  // namespace

void PrepareManifestLine(std::string& line) {
    const std::size_t nul = line.find('\0');
    if (nul != std::string::npos) line.erase(nul);
    NormaliseManifestLine(line);
}

bool IsProcessedCondition(ManifestDirective directive) {
    return directive == ManifestDirective::IfWasProcessed || directive == ManifestDirective::IfWasNotProcessed ||
           directive == ManifestDirective::IfWasLocalProcessed ||
           directive == ManifestDirective::IfWasNotLocalProcessed;
}

int ScanManifestPattern(std::string_view input, std::string_view pattern, ScanFields& fields) {
    std::size_t at = 0;
    int count = 0;
    // Running out of input before the first field is scanf's EOF; afterwards the count so far.
    const int ended = -1;
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        const char c = pattern[p];
        if (IsManifestWhiteSpace(c)) {
            at = SkipWhiteSpace(input, at);
            continue;
        }
        if (c != '%') {
            if (at >= input.size()) return count == 0 ? ended : count;
            if (input[at] != c) return count;
            ++at;
            continue;
        }
        const char conversion = p + 1 < pattern.size() ? pattern[++p] : '\0';
        at = SkipWhiteSpace(input, at);
        if (at >= input.size()) return count == 0 ? ended : count;
        if (conversion == 's') {
            const std::size_t begin = at;
            while (at < input.size() && !IsManifestWhiteSpace(input[at])) ++at;
            fields.token = input.substr(begin, at - begin);
            ++count;
            continue;
        }
        if (conversion != 'u' && conversion != 'd') return count;

        bool negative = false;
        if (input[at] == '+' || input[at] == '-') negative = input[at++] == '-';
        if (at >= input.size() || !IsDigit(input[at])) return count;
        // The magnitude stops growing one past 32 bits, so any run of digits is read in full
        // without overflow and still saturates like the runtime's conversion.
        constexpr unsigned long long kCap = 1ull << 32;
        unsigned long long magnitude = 0;
        for (; at < input.size() && IsDigit(input[at]); ++at) {
            magnitude = magnitude * 10 + static_cast<unsigned>(input[at] - '0');
            if (magnitude > kCap) magnitude = kCap;
        }
        if (conversion == 'u') {
            fields.unsignedValue = magnitude > 0xFFFFFFFFull ? 0xFFFFFFFFu
                                   : negative ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(magnitude))
                                              : static_cast<std::uint32_t>(magnitude);
        } else {
            const unsigned long long limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
            if (magnitude > limit) magnitude = limit;
            fields.signedValue = negative ? static_cast<int>(-static_cast<long long>(magnitude))
                                          : static_cast<int>(magnitude);
        }
        ++count;
    }
    return count;
}

ManifestLine ParseManifestLine(std::string_view line) {
    ManifestLine parsed;
    if (line == "endif") {
        parsed.directive = ManifestDirective::EndIf;
        return parsed;
    }
    for (const DirectivePattern& candidate : kPatterns) {
        ScanFields fields;
        if (ScanManifestPattern(line, candidate.pattern, fields) != candidate.fields) continue;
        parsed.directive = candidate.directive;
        parsed.number = fields.unsignedValue;
        parsed.value = fields.signedValue;
        parsed.name = fields.token;
        // A line that matched such a pattern is longer than its prefix, but the cut is bounded
        // anyway: the line is whatever the server sent.
        if (!candidate.conditionPrefix.empty())
            parsed.condition = line.substr(std::min(candidate.conditionPrefix.size(), line.size()));
        return parsed;
    }
    return parsed;
}

bool IsDefinedExtension(std::string_view token, std::string_view extensionList) {
    if (token.empty()) return false;
    const std::size_t at = extensionList.find(token);
    if (at == std::string_view::npos) return false;
    const std::size_t end = at + token.size();
    return (at == 0 || extensionList[at - 1] == ';') && (end == extensionList.size() || extensionList[end] == ';');
}
