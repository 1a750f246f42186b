// The line reader on real files: line ends, a last line without one, lines longer than the
// read buffer, bytes a text file should not hold.
#include "update/manifest_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/manifest-reader-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        std::remove((m_folder + "/f").c_str());
        std::remove(m_folder.c_str());
    }
    std::vector<std::string> LinesOf(const std::string& bytes) {
        const std::string path = m_folder + "/f";
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        std::vector<std::string> lines;
        auto reader = OpenTextLines(path);
        EXPECT_NE(reader, nullptr);
        if (!reader) return lines;
        for (std::string line; reader->ReadLine(line);) lines.push_back(line);
        return lines;
    }
    std::string m_folder;
};

TEST_F(ReaderTest, SplitsAtLineFeedsAndKeepsALastLineWithoutOne) {
    EXPECT_EQ(LinesOf(""), std::vector<std::string>{});
    EXPECT_EQ(LinesOf("\n"), std::vector<std::string>{""});
    EXPECT_EQ(LinesOf("a"), std::vector<std::string>{"a"});
    EXPECT_EQ(LinesOf("a\n"), std::vector<std::string>{"a"});
    EXPECT_EQ(LinesOf("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(ReaderTest, CarriageReturnsAndNulsReachTheNormaliser) {
    // Natively the file is read as is; the normaliser removes the CR of a CR LF line end.
    EXPECT_EQ(LinesOf("a\r\nb\rc\n"), (std::vector<std::string>{"a\r", "b\rc"}));
    EXPECT_EQ(LinesOf(std::string("a\0b\nc", 5)), (std::vector<std::string>{std::string("a\0b", 3), "c"}));
}

TEST_F(ReaderTest, LinesLongerThanTheBufferArriveWhole) {
    const std::string longLine(200000, 'x');
    const std::string other(65535, 'y');
    EXPECT_EQ(LinesOf(longLine + "\n" + other + "\nz"), (std::vector<std::string>{longLine, other, "z"}));
}

// Past the bound a line is kept only as far as the line rules see it; one that still does not
// fit comes as its first kLongestTextLine bytes, flagged.
TEST_F(ReaderTest, LinesPastTheLongestAreCutToWhatTheRulesSee) {
    const std::string longest(kLongestTextLine, 'x');
    const std::string blanks(kLongestTextLine, ' ');
    const std::string path = m_folder + "/f";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    struct Expected {
        std::string line;
        bool tooLong;
    };
    const std::pair<std::string, Expected> lines[] = {
        {longest + "y", {longest, true}},
        {longest, {longest, false}},
        {"z", {"z", false}},
        {" \t file: 1 a # " + longest, {"file: 1 a ", false}},
        {blanks + "file: 1 a" + blanks, {"file: 1 a" + std::string(kLongestTextLine - 9, ' '), false}},
        {blanks + longest + "y", {longest, true}},
        {longest + std::string(1, '\0') + "tail", {longest, false}},
        {"a" + longest + "#", {"a" + longest.substr(1), true}},
        {longest + "yy", {longest, true}},  // the last line, without a line end
    };
    std::string bytes;
    for (const auto& line : lines) bytes += line.first + "\n";
    bytes.pop_back();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    auto reader = OpenTextLines(path);
    ASSERT_NE(reader, nullptr);
    std::string line;
    int index = 0;
    for (const auto& expected : lines) {
        SCOPED_TRACE(index++);
        ASSERT_TRUE(reader->ReadLine(line));
        EXPECT_EQ(reader->LastLineTooLong(), expected.second.tooLong);
        EXPECT_TRUE(line == expected.second.line) << line.size() << " bytes: " << line.substr(0, 40);
    }
    EXPECT_FALSE(reader->ReadLine(line));
}

TEST_F(ReaderTest, ManyShortLinesAcrossBufferBoundaries) {
    std::string bytes;
    std::vector<std::string> expected;
    for (int i = 0; i < 50000; ++i) {
        expected.push_back(std::to_string(i * 7919));
        bytes += expected.back() + "\n";
    }
    EXPECT_EQ(LinesOf(bytes), expected);
}

TEST_F(ReaderTest, MissingFileCannotBeOpened) {
    EXPECT_EQ(OpenTextLines(m_folder + "/missing"), nullptr);
}

}  // namespace
