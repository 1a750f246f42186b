/*
 * Checks the manifest line rules: which bytes count as white space, and how a line loses its
 * surrounding white space and everything from its first '#'.
 */
#include "update/manifest_line.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

namespace {

TEST(IsManifestWhiteSpace, AgreesWithTheCLocaleIsspaceForEveryByte) {
    // Under the C locale isspace accepts only space, tab, LF, VT, FF and CR, so the loop pins the
    // manifest's white space to exactly those six bytes.
    std::setlocale(LC_CTYPE, "C");
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        // isspace gets the byte as a value from 0 to 255, since a negative char would be outside
        // its domain, while IsManifestWhiteSpace gets the char form.
        EXPECT_EQ(IsManifestWhiteSpace(c), std::isspace(byte) != 0) << "byte " << byte;
    }
}

TEST(NormaliseManifestLine, StripsWhiteSpaceAndComments) {
    struct Case {
        std::string line;
        std::string expected;
    };
    const Case cases[] = {
        {"file: 7 a.dat", "file: 7 a.dat"},
        {"file: 7 a.dat # note", "file: 7 a.dat"},
        {"file: 7 a.dat#note", "file: 7 a.dat"},
        {"  \t file: 7 a.dat\t \r", "file: 7 a.dat"},
        {"file: 7 a.dat\r", "file: 7 a.dat"},          // CR LF file read in binary
        {"\v\ffile:  7 a.dat\f\v", "file:  7 a.dat"},  // inner spacing is kept byte for byte
        {"# only a comment", ""},
        {"   # indented comment", ""},
        {"#", ""},
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"endif # a # b", "endif"},
        {"a#b#c", "a"},
        {"\xA0x\xA0", "\xA0x\xA0"},  // no-break space of code page 1250 is text
        {std::string("x\0y ", 4), std::string("x\0y", 3)},
    };
    for (const Case& c : cases) {
        // Copied because NormaliseManifestLine rewrites its argument in place.
        std::string line = c.line;
        NormaliseManifestLine(line);
        EXPECT_EQ(line, c.expected) << "line: [" << c.line << "]";
    }
}

}  // namespace
