/*
 * Checks the state-file helpers: the file paths derived from a manifest name, the starter's
 * version file names, parsing a version number the way atoi does, and reading only the first line
 * of the version file. The parse and read checks are tables of cases run one by one, and each
 * failure prints the case's text or description. The read checks write every case's bytes to one
 * file in a scratch folder, overwriting the case before it.
 */
#include "update/state_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/state_files_scratch.h"

using state_files_test::ScratchFolder;
using state_files_test::WriteBytes;

namespace {

TEST(GetManifestFiles, NamesAllFourFilesFromTheManifestName) {
    const ManifestFiles files = GetManifestFiles("C:\\gry\\Bazaro\\", "wejscie-g");
    EXPECT_EQ(files.local, "C:\\gry\\Bazaro\\wejscie-g.cfg");
    EXPECT_EQ(files.fetched, "C:\\gry\\Bazaro\\wejscie-g.cfg.new");
    EXPECT_EQ(files.history, "C:\\gry\\Bazaro\\wejscie-g.cfg.his");
    EXPECT_EQ(files.historyTemp, "C:\\gry\\Bazaro\\wejscie-g.cfg.his.tmp");
}

TEST(StarterFileNames, LieInTheStartersOwnFolder) {
    EXPECT_EQ(StarterVersionName("rudedav-e"), "rudedav-e/rudedav-e.ver");
    EXPECT_EQ(StarterNewVersionName("rudedav-e"), "rudedav-e/rudedav-e.nv");
}

// The out-of-range rows require clamping to the 32-bit signed range before the value is taken as
// unsigned. "-1" gives 0xFFFFFFFF, and "4294967362" clamps to 2147483647 rather than wrapping to
// 66 (4294967362 - 4294967296).
TEST(ParseStarterVersion, TakesTheLeadingNumberAsAtoiDoes) {
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"66", 66},
        {"66\r", 66},
        {"  \t66 and more", 66},
        {"\v\f7", 7},
        {"+12", 12},
        {"007", 7},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"-1", 0xFFFFFFFFu},  // compared as 32-bit values
        {"2147483647", 2147483647u},
        {"2147483648", 2147483647u},  // saturates like the runtime's atoi ...
        {"99999999999999999999", 2147483647u},
        {"-2147483648", 0x80000000u},
        {"-99999999999999999999", 0x80000000u},  // ... at both ends
        {"4294967362", 2147483647u},             // would wrap to 66
    };
    for (const Case& c : cases) EXPECT_EQ(ParseStarterVersion(c.text), c.expected) << "text: " << c.text;
}

TEST(ReadStarterVersion, ReadsOnlyTheFirstLineOfTheVersionFile) {
    struct Case {
        const char* what;
        std::string bytes;
        std::uint32_t expected;
    };
    // In the last case the number comes after 600 spaces, so the reader must still reach it that
    // far into the first line.
    const Case cases[] = {
        {"as the dispatch writes it", "66", 66},
        {"Windows line end", "66\r\nnext\r\n", 66},
        {"number on the second line only", "\n66\n", 0},
        {"blank first line", "   \r\n66\r\n", 0},
        {"empty file", "", 0},
        {"text", "wersja 66\n", 0},
        {"long first line", std::string(600, ' ') + "123\n", 123},
    };
    ScratchFolder folder;
    // The version file lies in the starter's own folder below the root, so that folder must exist
    // before the first write.
    std::filesystem::create_directory(folder.path() + "rudedav-e");
    const std::string path = folder.path() + "rudedav-e/rudedav-e.ver";
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        EXPECT_EQ(ReadStarterVersion(folder.path(), "rudedav-e"), c.expected) << c.what;
    }
}

// With no file at all the version reads as 0, the same as an empty or non-numeric first line.
TEST(ReadStarterVersion, MissingFileIsVersionZero) {
    ScratchFolder folder;
    EXPECT_EQ(ReadStarterVersion(folder.path(), "rudedav-e"), 0u);
}

}  // namespace
