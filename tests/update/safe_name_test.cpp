#include "update/safe_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    std::string name;
    bool safe;
};

// Polish Windows, where the players are.
constexpr unsigned kPolish = 1250;

void ExpectVerdicts(const NameCase* begin, const NameCase* end, std::size_t folderLength) {
    for (const NameCase* c = begin; c != end; ++c)
        EXPECT_EQ(IsSafeRelativeName(c->name, folderLength, kPolish), c->safe) << "name: [" << c->name << "]";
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
        // The folder is put in front, and Windows reads "G\/x" and "G\./x" as "G\x".
        {"/x", true},
        {"\\x", true},
        {"/data/x.bin", true},
        {"./x", true},
        {"a/./b", true},
        {".\\.\\x", true},
    };
    ExpectVerdicts(std::begin(cases), std::end(cases), 20);
}

TEST(IsSafeRelativeName, RefusesNamesThatLeaveTheFolderOrAliasAnother) {
    const NameCase cases[] = {
        {"", false},
        {"/", false},
        {"\\\\server\\share\\x", false},  // UNC
        {"//server/share/x", false},
        {"\\\\.\\COM1", false},             // device paths
        {"\\\\?\\C:\\x", false},
        {"/\\x", false},
        {"C:\\x", false},
        {"C:x", false},
        {"a:b", false},     // alternate data stream
        {"data/", false},   // a folder, not a file
        {"data\\", false},
        {".", false},       // the folder itself
        {"x/.", false},
        {"..", false},
        {".. ", false},     // ".." once Windows drops the blank, or the dots
        {"...", false},
        {"a/.. /b", false},
        {"a/.../b", false},
        {"../x", false},
        {"..\\x", false},
        {"a/../../x", false},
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
        // Near misses: a device name must be the whole stem.
        {"com1x", true},    {"lpt12", true},     {"LPTx", true},         {"console.txt", true},
        {"nullx", true},    {"com10", true},     {"auxiliary/a", true},  {"x.con", true},
        {"lpt", true},
    };
    ExpectVerdicts(std::begin(cases), std::end(cases), 20);
}

// COM and LPT with a superscript digit are devices, but only where the ANSI code page turns the
// byte into one: in 1250 the bytes B9 and B3 are the letters "ą" and "ł".
TEST(IsWindowsDeviceName, JudgesSuperscriptPortsInTheProcesssCodePage) {
    struct Case {
        const char* step;
        unsigned codePage;
        bool device;
    };
    const Case cases[] = {
        {"COM\xB9", 1250, false},        {"com\xB9.dat", 1250, false}, {"LPT\xB3", 1250, false},
        {"lpt\xB2.txt", 1250, false},    {"COM\xB9", 1251, false},     {"LPT\xB3", 932, false},
        {"COM\xB9", 1252, true},         {"com\xB2.dat", 1252, true},  {"LPT\xB3 .txt", 1252, true},
        {"COM\xB9", 1257, true},         {"LPT\xB2", 1254, true},
        {"COM\xB9", 1253, false},        {"COM\xB2", 1253, true},      {"LPT\xB3", 1253, true},
        {"COM\xC2\xB9", 65001, true},   {"lpt\xC2\xB3.x", 65001, true}, {"COM\xB9", 65001, false},
        {"COM\xC2\xB9", 1252, false},
        // The publisher, not knowing its players' code page, takes the superscripts as devices.
        {"COM\xB9", kAnyAnsiCodePage, true}, {"LPT\xB3", kAnyAnsiCodePage, true},
        {"COM\xB2.dat", kAnyAnsiCodePage, true},
        // ASCII ports and the fixed names are devices everywhere; other letters nowhere.
        {"COM1", 1250, true},             {"lpt0", 65001, true},         {"nul", 1253, true},
        {"COM\xB4", 1252, false},        {"COM\xB1", kAnyAnsiCodePage, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWindowsDeviceName(c.step, c.codePage), c.device) << c.step << " in " << c.codePage;
        EXPECT_EQ(IsSafeRelativeName(std::string("d/") + c.step, 20, c.codePage), !c.device) << c.step << " in " << c.codePage;
    }
}

TEST(IsSafeRelativeName, CountsTheFolderIntoThePathLimit) {
    const std::string folder = "C:\\Program Files\\Tarmelo Zabaweko\\Bazaro\\";  // 41 characters
    const std::size_t room = 259 - folder.size();
    EXPECT_TRUE(IsSafeRelativeName(std::string(room, 'n'), folder.size(), kPolish));
    EXPECT_FALSE(IsSafeRelativeName(std::string(room + 1, 'n'), folder.size(), kPolish));
    EXPECT_TRUE(IsSafeRelativeName("d/" + std::string(room - 2, 'n'), folder.size(), kPolish));
    EXPECT_FALSE(IsSafeRelativeName("a", 259, kPolish));
    EXPECT_TRUE(IsSafeRelativeName("a", 258, kPolish));
}

}  // namespace
