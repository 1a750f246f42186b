#include "update/safe_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    std::string name;
    bool safe;
};

void ExpectVerdicts(const NameCase* begin, const NameCase* end, std::size_t folderLength) {
    for (const NameCase* c = begin; c != end; ++c)
        EXPECT_EQ(IsSafeRelativeName(c->name, folderLength), c->safe) << "name: [" << c->name << "]";
}

TEST(IsSafeRelativeName, AcceptsOrdinaryRelativeNames) {
    const NameCase cases[] = {
        {"a.bin", true},
        {"data/x.bin", true},
        {"data\\x.bin", true},
        {"wejscie/wejscie.exe", true},
        {"rudedav-e/rudedav-e.nv", true},
        {"a//b", true},  // a doubled separator is one separator
        {".hidden", true},
        {"..a", true},
        {"a..b", true},
        {"a b/c d.txt", true},
        {" leading blank", true},
        {"\xB1\xEA\xBF\xF3\xB3.txt", true},  // Polish letters in code page 1250
    };
    ExpectVerdicts(std::begin(cases), std::end(cases), 20);
}

TEST(IsSafeRelativeName, RefusesNamesThatLeaveTheFolderOrAliasAnother) {
    const NameCase cases[] = {
        {"", false},
        {"/x", false},
        {"\\x", false},
        {"\\\\server\\share\\x", false},
        {"C:\\x", false},
        {"C:x", false},
        {"a:b", false},     // alternate data stream
        {"data/", false},   // a folder, not a file
        {"data\\", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"..\\x", false},
        {"a/../../x", false},
        {"a/./b", false},
        {"a/..", false},
        {"a.", false},      // Windows drops trailing dots and blanks
        {"a ", false},
        {"dir./x", false},
        {"dir /x", false},
        {"...", false},
        {"a\x01", false},
        {"a\tb", false},
        {"a\nb", false},
        {"\x1F", false},
        {"a<b", false},
        {"a>b", false},
        {"a\"b", false},
        {"a|b", false},
        {"a?b", false},
        {"a*b", false},
    };
    ExpectVerdicts(std::begin(cases), std::end(cases), 20);
}

TEST(IsSafeRelativeName, TellsDeviceNamesInAnyStepCaseAndExtension) {
    const NameCase cases[] = {
        {"CON", false},     {"con", false},      {"Prn", false},         {"AUX", false},
        {"NUL", false},     {"nul.txt", false},  {"con.txt", false},     {"NUL.tar.gz", false},
        {"COM1", false},    {"com9.log", false}, {"LPT1", false},        {"lpt9", false},
        {"COM0", false},    {"lpt0.txt", false}, {"CONIN$", false},      {"conout$", false},
        {"clock$", false},  {"CLOCK$.txt", false},
        {"data/NUL", false},                     {"aux/x.bin", false},   {"a/b/com3/c", false},
        {"nul .txt", false},                     {"data\\Con.bin", false},
        {"COM\xB9", false},  // COM with superscript one where the ANSI code page is 1252
        // Near misses: a device name must be the whole stem.
        {"com1x", true},    {"lpt12", true},     {"LPTx", true},         {"console.txt", true},
        {"nullx", true},    {"com10", true},     {"auxiliary/a", true},  {"x.con", true},
        {"lpt", true},
    };
    ExpectVerdicts(std::begin(cases), std::end(cases), 20);
}

TEST(IsSafeRelativeName, CountsTheFolderIntoThePathLimit) {
    const std::string folder = "C:\\Program Files\\Tarmelo Zabaweko\\Bazaro\\";  // 41 characters
    const std::size_t room = 259 - folder.size();
    EXPECT_TRUE(IsSafeRelativeName(std::string(room, 'n'), folder.size()));
    EXPECT_FALSE(IsSafeRelativeName(std::string(room + 1, 'n'), folder.size()));
    EXPECT_TRUE(IsSafeRelativeName("d/" + std::string(room - 2, 'n'), folder.size()));
    EXPECT_FALSE(IsSafeRelativeName("a", 259));
    EXPECT_TRUE(IsSafeRelativeName("a", 258));
}

}  // namespace
