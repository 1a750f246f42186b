// The manifest line as the update engine reads it: preparation (NUL cut, normalisation), the
// directive matcher, the scanf-like pattern reader with a pattern of the input's choosing, and
// the "if ext defined" rule.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "update/manifest_directive.h"
#include "update/manifest_line.h"

namespace {

bool Inside(std::string_view part, std::string_view whole) {
    if (part.empty()) return true;
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

void CheckNormalised(const std::string& line) {
    FUZZ_CHECK(line.find('#') == std::string::npos);
    FUZZ_CHECK(line.empty() || (!IsManifestWhiteSpace(line.front()) && !IsManifestWhiteSpace(line.back())));
    std::string again = line;
    NormaliseManifestLine(again);
    FUZZ_CHECK(again == line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);

    std::string normalised = raw;
    NormaliseManifestLine(normalised);
    CheckNormalised(normalised);

    std::string line = raw;
    PrepareManifestLine(line);
    FUZZ_CHECK(line.find('\0') == std::string::npos);
    CheckNormalised(line);

    const ManifestLine parsed = ParseManifestLine(line);
    FUZZ_CHECK(Inside(parsed.name, line));
    FUZZ_CHECK(Inside(parsed.condition, line));
    switch (parsed.directive) {
        case ManifestDirective::Ignored:
        case ManifestDirective::EndIf:
        case ManifestDirective::Ena:
            break;
        default:
            // Every other directive reads a token, which is a run of non-blanks.
            FUZZ_CHECK(!parsed.name.empty());
            for (char c : parsed.name) FUZZ_CHECK(!IsManifestWhiteSpace(c));
            break;
    }
    if (IsProcessedCondition(parsed.directive)) FUZZ_CHECK(!parsed.condition.empty());
    if (parsed.directive == ManifestDirective::IfExtDefined) {
        (void)IsDefinedExtension(parsed.name, "lang_pl;lang_en;hd");
    }

    // The raw input split at its first zero byte: the text before it read with the pattern after
    // it, then the pattern's text taken as an extension list for the text as token.
    const std::size_t cut = raw.find('\0');
    if (cut != std::string::npos) {
        const std::string_view input(raw.data(), cut);
        const std::string_view pattern(raw.data() + cut + 1, raw.size() - cut - 1);
        ScanFields fields;
        const int count = ScanManifestPattern(input, pattern, fields);
        FUZZ_CHECK(count >= -1 && count <= static_cast<int>(pattern.size()));
        FUZZ_CHECK(Inside(fields.token, input));
        if (IsDefinedExtension(input, pattern)) {
            FUZZ_CHECK(!input.empty() && pattern.find(input) != std::string_view::npos);
        }
    }
    return 0;
}
