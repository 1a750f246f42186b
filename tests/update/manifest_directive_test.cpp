// Line preparation and directive recognition: the scanf reading of each pattern, the field
// counts, the fixed condition prefixes, and lines no server should send (over-long tokens, NUL
// bytes, CR/LF mixes, random bytes), which run here under ASan and UBSan.
#include "update/manifest_directive.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>

// Table rows leave the fields they do not need at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using D = ManifestDirective;

// One expected parse per row, with `directive` first so the short rows name only what they test.
// For example, `{"ena: 5", D::Ena, 0, 5}` sets `value` and leaves `name` and `condition` empty.
struct LineCase {
    std::string line;  // normalised
    D directive;
    // The row defaults of zero and empty strings are also the expected results for every field
    // that a directive does not fill, so an `Ignored` row checks that nothing leaked into the
    // other fields.
    std::uint32_t number = 0;
    int value = 0;
    std::string name;
    std::string condition;
};

// gtest prints this for a failing row. The line is cut to 80 characters because some rows carry
// lines of 5000 to 100000 bytes.
void PrintTo(const LineCase& c, std::ostream* out) { *out << '"' << c.line.substr(0, 80) << '"'; }

class ParseLine : public ::testing::TestWithParam<LineCase> {};

// Each row runs in isolation, so the parse starts from a line that is assumed already prepared.
TEST_P(ParseLine, RecognisesTheDirectiveAndItsFields) {
    const LineCase& expected = GetParam();
    const ManifestLine parsed = ParseManifestLine(expected.line);
    EXPECT_EQ(parsed.directive, expected.directive);
    EXPECT_EQ(parsed.number, expected.number);
    EXPECT_EQ(parsed.value, expected.value);
    // The parsed name and condition are compared as copied strings. Their exact positions inside
    // the line are checked only by the random test below.
    EXPECT_EQ(std::string(parsed.name), expected.name);
    EXPECT_EQ(std::string(parsed.condition), expected.condition);
}

// Numbers saturate rather than wrap. Anything above 4294967295 reads as 0xFFFFFFFF, `-1` also
// gives 0xFFFFFFFF, and `ena:` clamps to INT_MAX or INT_MIN. The condition of an `if was …
// processed` row is the rest of the line after a fixed prefix length, not after the matched text.
// For example, in `ifwasprocessedfile:7a` the 17-character prefix ends inside `file`, which leaves
// `e:7a`.
INSTANTIATE_TEST_SUITE_P(
    Directives, ParseLine,
    ::testing::Values(
        LineCase{"endif", D::EndIf},
        LineCase{"endif x", D::Ignored},
        LineCase{"ENDIF", D::Ignored},
        LineCase{"endifx", D::Ignored},
        LineCase{"file: 7 a.dat", D::File, 7, 0, "a.dat"},
        LineCase{"file:7 a.dat", D::File, 7, 0, "a.dat"},
        LineCase{"file:7a.dat", D::File, 7, 0, "a.dat"},
        LineCase{"file:   7   sub/a.dat   trailing words", D::File, 7, 0, "sub/a.dat"},
        LineCase{"file: 7\ta.dat", D::File, 7, 0, "a.dat"},
        LineCase{"file: +7 a.dat", D::File, 7, 0, "a.dat"},
        LineCase{"file: -1 a.dat", D::File, 0xFFFFFFFFu, 0, "a.dat"},
        LineCase{"file: 4294967295 a.dat", D::File, 0xFFFFFFFFu, 0, "a.dat"},
        LineCase{"file: 4294967296 a.dat", D::File, 0xFFFFFFFFu, 0, "a.dat"},
        LineCase{"file: 99999999999999999999999999999 a.dat", D::File, 0xFFFFFFFFu, 0, "a.dat"},
        // 2^64 + 7: a reader that wraps at 64 bits would see 7.
        LineCase{"file: 18446744073709551623 a.dat", D::File, 0xFFFFFFFFu, 0, "a.dat"},
        LineCase{"file: 7", D::Ignored},
        LineCase{"file:", D::Ignored},
        LineCase{"file: x a.dat", D::Ignored},
        LineCase{"file: - a.dat", D::Ignored},
        LineCase{"file 7 a.dat", D::Ignored},
        LineCase{"File: 7 a.dat", D::Ignored},
        LineCase{"include common: base", D::IncludeCommon, 0, 0, "base"},
        LineCase{"includecommon:base", D::IncludeCommon, 0, 0, "base"},
        LineCase{"include  \t common:  base more", D::IncludeCommon, 0, 0, "base"},
        LineCase{"include common:", D::Ignored},
        LineCase{"include commons: base", D::Ignored},
        LineCase{"delete absolete: old.dat", D::DeleteObsolete, 0, 0, "old.dat"},
        LineCase{"delete obsolete: old.dat", D::Ignored},
        LineCase{"unpack: p.pack", D::Unpack, 0, 0, "p.pack"},
        LineCase{"unpack:p.pack", D::Unpack, 0, 0, "p.pack"},
        LineCase{"ena: 5", D::Ena, 0, 5},
        LineCase{"ena:-3", D::Ena, 0, -3},
        LineCase{"ena: 2147483647", D::Ena, 0, INT_MAX},
        LineCase{"ena: 2147483648", D::Ena, 0, INT_MAX},
        LineCase{"ena: -2147483648", D::Ena, 0, INT_MIN},
        LineCase{"ena: -99999999999999", D::Ena, 0, INT_MIN},
        LineCase{"ena: 5x", D::Ena, 0, 5},
        LineCase{"ena: x", D::Ignored},
        LineCase{"if ext defined lang_pl", D::IfExtDefined, 0, 0, "lang_pl"},
        LineCase{"ifextdefinedlang_pl", D::IfExtDefined, 0, 0, "lang_pl"},
        LineCase{"if ext defined", D::Ignored},
        LineCase{"if was processed file: 7 a.dat", D::IfWasProcessed, 7, 0, "a.dat", "file: 7 a.dat"},
        LineCase{"if was processed file:  7 a.dat", D::IfWasProcessed, 7, 0, "a.dat", "file:  7 a.dat"},
        LineCase{"if  was processed file: 7 a.dat", D::IfWasProcessed, 7, 0, "a.dat", " file: 7 a.dat"},
        LineCase{"ifwasprocessedfile:7a", D::IfWasProcessed, 7, 0, "a", "e:7a"},
        LineCase{"if was processed file: a.dat", D::Ignored},
        LineCase{"if was not processed file: 7 a.dat", D::IfWasNotProcessed, 7, 0, "a.dat", "file: 7 a.dat"},
        LineCase{"if was local processed file: 7 a.dat", D::IfWasLocalProcessed, 7, 0, "a.dat", "file: 7 a.dat"},
        LineCase{"if was not local processed file: 7 a.dat", D::IfWasNotLocalProcessed, 7, 0, "a.dat",
                 "file: 7 a.dat"},
        LineCase{"if was not local processed file: 7 a.dat # x", D::IfWasNotLocalProcessed, 7, 0, "a.dat",
                 "file: 7 a.dat # x"},
        LineCase{"if was never processed file: 7 a.dat", D::Ignored},
        LineCase{"something else", D::Ignored},
        LineCase{"file: 1 " + std::string(100000, 'x'), D::File, 1, 0, std::string(100000, 'x')},
        LineCase{"if ext defined " + std::string(70000, 'e'), D::IfExtDefined, 0, 0, std::string(70000, 'e')},
        LineCase{"file: " + std::string(5000, '9') + " a", D::File, 0xFFFFFFFFu, 0, "a"}));

// The return value follows sscanf. It is -1 when the input ends before the first conversion, 0
// when a literal does not match, and otherwise the number of fields filled.
TEST(ScanPattern, CountsFieldsAndReportsEndBeforeTheFirst) {
    ScanFields fields;
    EXPECT_EQ(ScanManifestPattern("", "file: %u %s", fields), -1);
    EXPECT_EQ(ScanManifestPattern("fil", "file: %u %s", fields), -1);
    // The pattern's literal is matched and only spaces remain, so the input has ended before `%u`.
    // That gives -1, not 0.
    EXPECT_EQ(ScanManifestPattern("file:   ", "file: %u %s", fields), -1);
    EXPECT_EQ(ScanManifestPattern("fxle: 1 a", "file: %u %s", fields), 0);
    EXPECT_EQ(ScanManifestPattern("file: 1", "file: %u %s", fields), 1);
    EXPECT_EQ(ScanManifestPattern("file: 1 a", "file: %u %s", fields), 2);
    // After a full match, `fields` holds the converted number and token.
    EXPECT_EQ(fields.unsignedValue, 1u);
    EXPECT_EQ(fields.token, "a");
}

// A raw manifest line and the text expected after preparation, which happens in place.
struct PrepareCase {
    std::string raw;
    std::string prepared;
};

class PrepareLine : public ::testing::TestWithParam<PrepareCase> {};

// Preparation cuts the line at the first `#` or NUL and trims space, tab, CR, LF, VT and FF from
// both ends. Whitespace inside the line is kept.
TEST_P(PrepareLine, NormalisesAsTheManifestLanguageSays) {
    std::string line = GetParam().raw;
    PrepareManifestLine(line);
    EXPECT_EQ(line, GetParam().prepared);
}

// A leading NUL empties the line entirely. A byte such as `\xA0` is not treated as whitespace and
// survives.
INSTANTIATE_TEST_SUITE_P(
    Lines, PrepareLine,
    ::testing::Values(PrepareCase{"file: 7 a.dat # note", "file: 7 a.dat"},
                      PrepareCase{" \t\r\n\v\ffile: 7 a.dat \t\r\n\v\f", "file: 7 a.dat"},
                      PrepareCase{"# whole comment", ""},
                      PrepareCase{"   ", ""},
                      PrepareCase{"", ""},
                      PrepareCase{"a#b#c", "a"},
                      PrepareCase{"file: 1 a\r\r", "file: 1 a"},
                      PrepareCase{"file: 1\ra.dat", "file: 1\ra.dat"},
                      PrepareCase{std::string("file: 1 a.dat\0tail", 18), "file: 1 a.dat"},
                      PrepareCase{std::string("\0file: 1 a.dat", 14), ""},
                      PrepareCase{std::string("  file: 1 a.dat  \0# x", 21), "file: 1 a.dat"},
                      PrepareCase{"\xA0" "file: 1 a", "\xA0" "file: 1 a"}));

// A carriage return kept inside the line still ends the `%s` and `%u` fields, so `file: 1\ra.dat`
// parses as number 1 and name `a.dat`.
TEST(PrepareLine, CarriageReturnInsideALineSeparatesFields) {
    std::string line = "file: 1\ra.dat";
    PrepareManifestLine(line);
    const ManifestLine parsed = ParseManifestLine(line);
    EXPECT_EQ(parsed.directive, D::File);
    EXPECT_EQ(parsed.name, "a.dat");
}

// A token, a semicolon-separated list, and whether the token counts as defined in it.
struct ExtensionCase {
    std::string token;
    std::string list;
    bool defined;
};

class DefinedExtension : public ::testing::TestWithParam<ExtensionCase> {};

// Only the first place the token appears in the list is examined. That occurrence must sit at the
// list start or after `;`, and at the list end or before `;`. For example, `xlang_pl;lang_pl`
// fails because the first `lang_pl` follows `x`.
TEST_P(DefinedExtension, FirstOccurrenceMustBeAWholeItem) {
    EXPECT_EQ(IsDefinedExtension(GetParam().token, GetParam().list), GetParam().defined)
        << GetParam().token << " in " << GetParam().list;
}

// A token that contains `;` can still match when it equals the whole list. An empty token or an
// empty list never matches.
INSTANTIATE_TEST_SUITE_P(Lists, DefinedExtension,
                         ::testing::Values(ExtensionCase{"lang_pl", "lang_pl", true},
                                           ExtensionCase{"lang_pl", "xlang_pl;lang_pl", false},
                                           ExtensionCase{"lang_pl", "a;lang_pl;b", true},
                                           ExtensionCase{"lang_pl", "a;lang_pl", true},
                                           ExtensionCase{"lang_pl", "lang_pl;b", true},
                                           ExtensionCase{"lang_pl", "lang_pl_x", false},
                                           ExtensionCase{"lang_pl", "lang_pl_x;lang_pl", false},
                                           ExtensionCase{"lang_p", "lang_pl", false},
                                           ExtensionCase{"lang_pl", "", false},
                                           ExtensionCase{"lang_pl", ";;lang_pl;;", true},
                                           ExtensionCase{"a;b", "a;b", true},
                                           ExtensionCase{"", "a", false}));

// Random lines, some built from directive fragments so that the matcher gets deep: whatever the
// bytes, the views stay inside the line and keep their promises.
TEST(ParseLine, RandomLinesKeepTheViewsInsideTheLine) {
    // The fragments are the directive words plus separators, signs, an overflowing number, `#` and
    // NUL. Joining them often produces a recognisable directive.
    const char* const fragments[] = {"file:", "include", "common:", "delete", "absolete:", "unpack:", "ena:",
                                     "if", "ext", "defined", "was", "not", "local", "processed", "endif",
                                     " ", "\t", "\r", "-", "+", "7", "4294967296", "#", "a.dat", "\0", ";"};
    // A fixed seed makes each run repeat the same 200000 lines.
    std::mt19937 random(20240611);
    int recognised = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string line;
        // Each line has between 0 and 11 parts.
        const int parts = static_cast<int>(random() % 12);
        for (int i = 0; i < parts; ++i) {
            // About one part in four is an arbitrary byte, which can be NUL or high-bit.
            if (random() % 4 == 0) {
                line.push_back(static_cast<char>(random() % 256));
            } else {
                const char* fragment = fragments[random() % (sizeof fragments / sizeof *fragments)];
                // The `"\0"` fragment reads as an empty C string, so it is detected here and
                // pushed as a real NUL byte.
                line += *fragment ? std::string(fragment) : std::string(1, '\0');
            }
        }
        PrepareManifestLine(line);
        // Preparation must remove every NUL, because cutting at the first one discards the rest of
        // the line.
        ASSERT_EQ(line.find('\0'), std::string::npos);
        if (line.empty()) continue;
        const ManifestLine parsed = ParseManifestLine(line);
        const char* begin = line.data();
        const char* end = begin + line.size();
        // A non-empty name must lie wholly inside the prepared line and contain none of the six
        // whitespace characters.
        if (!parsed.name.empty()) {
            ASSERT_GE(parsed.name.data(), begin);
            ASSERT_LE(parsed.name.data() + parsed.name.size(), end);
            for (char c : parsed.name) ASSERT_EQ(std::string(" \t\r\n\v\f").find(c), std::string::npos);
        }
        // For the processed-condition directives, the condition runs to the end of the line and
        // the file name must have been found.
        if (IsProcessedCondition(parsed.directive)) {
            ASSERT_EQ(parsed.condition.data() + parsed.condition.size(), end);
            ASSERT_FALSE(parsed.name.empty());
        }
        // This counts lines parsed as anything other than `Ignored`, so the check below can show
        // that the generator reaches the matcher.
        if (parsed.directive != D::Ignored) ++recognised;
    }
    // The generator must actually reach the directives, or the loop proves nothing.
    EXPECT_GT(recognised, 1000);
}

}  // namespace
