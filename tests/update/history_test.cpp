/*
 * Checks that LoadHistory reads a history file line by line and appends each line that still has
 * text once the line end, the surrounding white space and a trailing # comment are dropped. Inner
 * spacing, duplicates and lines of any kind are kept as they read, in file order. Lines are joined
 * across the 4096-byte reads, and a line still longer than kLongestTextLine once normalised is
 * dropped. A missing file counts as success and leaves the entries alone; a path that cannot be
 * read as a file gives false.
 */
#include "update/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/state_files_scratch.h"
#include "update/manifest_reader.h"

using state_files_test::ScratchFolder;
using state_files_test::WriteBytes;

namespace {

using Lines = std::vector<std::string>;

TEST(LoadHistory, NormalisesLinesAndDropsEmptyOnes) {
    struct Case {
        const char* what;
        std::string bytes;
        Lines expected;
    };
    const Case cases[] = {
        {"blank lines and a comment", "\n\nfile: 3 a.bin # old\n\n", {"file: 3 a.bin"}},
        {"CR LF line ends", "file: 1 a\r\nfile: 2 b\r\n", {"file: 1 a", "file: 2 b"}},
        {"last line without line end", "file: 1 a\nfile: 2 b", {"file: 1 a", "file: 2 b"}},
        {"hand-edited comments", "# kept by hand\n  file: 1 a  # why\n\t#\n", {"file: 1 a"}},
        {"inner spacing kept", "file:  7 a.dat\n", {"file:  7 a.dat"}},
        {"duplicates kept in order", "file: 2 b\nfile: 1 a\nfile: 2 b\n", {"file: 2 b", "file: 1 a", "file: 2 b"}},
        {"empty file", "", {}},
        {"only white space", " \r\n\t\r\n", {}},
        // Every line that is not empty once normalised is kept as it reads, so a rewrite gives
        // back hand-written lines and those of other releases.
        {"other directives and foreign lines", "endif\nfile: 1 a\nif was processed file: 1 a\ninclude common: c\n"
                                               "  foreign: line  # note\nfile:x\nfile: 2\nfile: 3 c\n",
         {"endif", "file: 1 a", "if was processed file: 1 a", "include common: c", "foreign: line", "file:x", "file: 2",
          "file: 3 c"}},
        {"a zero byte ends a line's text, as in a manifest", std::string("file: 1 a\0junk\n", 16), {"file: 1 a"}},
    };
    // One path serves every case; each WriteBytes replaces the previous case's content.
    ScratchFolder folder;
    const std::string path = folder.path() + "wejscie-g.cfg.his";
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        // A fresh vector per case, because LoadHistory appends rather than clears.
        Lines entries;
        EXPECT_TRUE(LoadHistory(path, entries)) << c.what;
        EXPECT_EQ(entries, c.expected) << c.what;
    }
}

TEST(LoadHistory, AppendsToWhatIsAlreadyThere) {
    ScratchFolder folder;
    const std::string path = folder.path() + "x.cfg.his";
    WriteBytes(path, "file: 2 b\n");
    // Starts non-empty so the test tells appending from replacing.
    Lines entries{"file: 1 a"};
    EXPECT_TRUE(LoadHistory(path, entries));
    EXPECT_EQ(entries, (Lines{"file: 1 a", "file: 2 b"}));
}

TEST(LoadHistory, ReadsLinesLongerThanOneReadAndLinesAcrossReads) {
    // Line ends fall on, just before and just after the 4096-byte boundaries of the reads.
    Lines expected;
    std::string bytes;
    // Each line is 8 bytes of "file: 1 " plus the n's plus a line feed, so 4095 gives a 4104-byte
    // line, already longer than one read.
    for (std::size_t length : {4095u, 4096u, 1u, 4094u, 9000u, 3u}) {
        expected.push_back("file: 1 " + std::string(length, 'n'));
        bytes += expected.back() + "\n";
    }
    ScratchFolder folder;
    const std::string path = folder.path() + "x.cfg.his";
    WriteBytes(path, bytes);
    Lines entries;
    EXPECT_TRUE(LoadHistory(path, entries));
    EXPECT_EQ(entries, expected);
}

TEST(LoadHistory, LinesPastTheLongestAreDroppedWithoutBeingHeld) {
    // 8 prefix bytes plus kLongestTextLine - 8 n's makes exactly the longest allowed line, and
    // overlong is one byte more, so the bound is inclusive.
    const std::string longest = "file: 1 " + std::string(kLongestTextLine - 8, 'n');
    const std::string overlong = longest + "n";
    // Not a file: line, yet still dropped, so the bound applies to every line.
    const std::string foreign(kLongestTextLine + 1, 'g');
    // Long only through its comment or padding: held like any line.
    const std::string commented = "file: 3 c # " + std::string(kLongestTextLine, '#');
    const std::string padded = std::string(kLongestTextLine, '\t') + "file: 4 d";
    ScratchFolder folder;
    const std::string path = folder.path() + "x.cfg.his";
    // Also as the last line, without a line end.
    WriteBytes(path, "file: 1 a\n" + overlong + "\n" + longest + "\n" + foreign + "\nfile: 2 b\n" + commented + "\n" +
                         padded + "\n" + overlong);
    Lines entries;
    EXPECT_TRUE(LoadHistory(path, entries));
    // The overlong line is dropped both mid-file and as the unterminated last line, while
    // commented and padded lines survive with the comment or padding stripped.
    EXPECT_EQ(entries, (Lines{"file: 1 a", longest, "file: 2 b", "file: 3 c", "file: 4 d"}));
}

TEST(LoadHistory, MissingFileIsAFirstRunButAnUnreadableOneIsAFailure) {
    ScratchFolder folder;
    Lines entries{"file: 1 a"};
    // A missing history is a first run: true, with the entries untouched.
    EXPECT_TRUE(LoadHistory(folder.path() + "missing.cfg.his", entries));
    EXPECT_EQ(entries, Lines{"file: 1 a"});

    // A folder under the history's name exists but cannot be read as a file.
    EXPECT_FALSE(LoadHistory(folder.path().substr(0, folder.path().size() - 1), entries));
}

}  // namespace
