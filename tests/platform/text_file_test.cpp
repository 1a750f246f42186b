/*
 * Tests ReadTextFile and WriteTextFile on real files in a temporary folder. Reading takes only the
 * first line. With a positive limit it keeps at most limit - 1 bytes and turns a "\r\n" that fits
 * into "\n"; with a limit of zero or below it takes the whole line without its end. Writing turns
 * each "\n" into "\r\n" and replaces any earlier contents. Both refuse paths longer than
 * kLongestPath, and a failed read leaves the output string unchanged.
 */
#include "platform/text_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/handles.h"
#include "platform/path_text.h"
#include "win_support.h"

namespace {

TEST(ReadTextFile, TakesTheFirstLineUnderTheLimit) {
  struct Case {
    std::string bytes;  // on disk, with Windows line ends
    int limit;
    std::string expected;
  };
  // Worked limits: "12345\r\n" with 5 keeps 4 bytes, "1234", and loses the line end; "66\r\n" with
  // 5 fits as "66\n" in 3 bytes; 2000 'x' with 1500 keeps 1499.
  const Case cases[] = {
      {"12345\r\n", 5, "1234"},
      {"66\r\n", 5, "66\n"},            // "\r\n" is read as one line end
      {"66", 5, "66"},
      {"66\r\nnext\r\n", -1, "66"},
      {"66\r\nnext\r\n", 0, "66"},
      {"C:\\Users\\x\\setup.exe\r\n", -1, "C:\\Users\\x\\setup.exe"},
      {"no line end", -1, "no line end"},
      {"\r\nsecond", -1, ""},
      {"", 5, ""},
      {"", -1, ""},
      {std::string(2000, 'x') + "\r\nnext", -1, std::string(2000, 'x')},  // longer than one read
      {std::string(2000, 'x') + "\r\nnext", 1500, std::string(1499, 'x')},
      {std::string(511, 'x') + "\r\nnext", -1, std::string(511, 'x')},    // line end across reads
  };
  // One file serves every case; WriteBytes creates it anew each time, so no earlier case's tail
  // remains.
  TempFolder temp;
  const std::string path = temp.path() + "rudedav-e.ver";
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    std::string out = "stale";
    // An empty file still counts as a successful read and gives "".
    EXPECT_TRUE(ReadTextFile(path, out, c.limit)) << c.bytes;
    EXPECT_EQ(out, c.expected) << "limit " << c.limit << " bytes " << c.bytes.substr(0, 20);
  }
}

TEST(ReadTextFile, MissingFileLeavesTextUnchanged) {
  TempFolder temp;
  std::string out = "unchanged";
  EXPECT_FALSE(ReadTextFile(temp.path() + "rudedav-e.x", out, -1));
  EXPECT_EQ(out, "unchanged");
}

TEST(ReadTextFile, ReadsAFileAnotherProgramHoldsOpenForWriting) {
  TempFolder temp;
  const std::string path = temp.path() + "rudedav-e.x";
  WriteBytes(path, "C:\\setup.exe\r\n");
  // The writer shares both read and write, so ReadTextFile must open with write sharing allowed or
  // it would fail here.
  UniqueHandle writer(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer);
  std::string out;
  EXPECT_TRUE(ReadTextFile(path, out, -1));
  EXPECT_EQ(out, "C:\\setup.exe");
}

TEST(WriteTextFile, WritesWindowsLineEnds) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"66", "66"},
      {"C:\\setup.exe\n", "C:\\setup.exe\r\n"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"\xBF\xF3\xB3w\n", "\xBF\xF3\xB3w\r\n"},
      {"", ""},
  };
  TempFolder temp;
  const std::string path = temp.path() + "out.txt";
  for (const Case& c : cases) {
    // A longer file already there must not leave its tail behind.
    WriteBytes(path, std::string(100, 'o'));
    // Bytes other than "\n" pass through as they are, as the code page 1250 case shows.
    EXPECT_TRUE(WriteTextFile(path, c.text)) << c.text;
    EXPECT_EQ(ReadBytes(path), c.bytes);
  }
}

TEST(WriteTextFile, FailsWhenTheFolderIsMissing) {
  TempFolder temp;
  const std::string path = temp.path() + "missing\\out.txt";
  EXPECT_FALSE(WriteTextFile(path, "66"));
  // Zero entries: neither the missing folder nor the file was created.
  EXPECT_EQ(CountEntries(temp.path()), 0);
}

TEST(TextFile, PathsLongerThanAMaxPathBufferAreRefused) {
  TempFolder temp;
  // longest is exactly kLongestPath characters, and both writing and reading still accept it.
  const std::string longest = temp.path() + std::string(kLongestPath - temp.path().size(), 'n');
  std::string out;
  EXPECT_TRUE(WriteTextFile(longest, "66\n"));
  EXPECT_TRUE(ReadTextFile(longest, out, 5));
  EXPECT_EQ(out, "66\n");

  const std::string tooLong = longest + "n";
  EXPECT_FALSE(WriteTextFile(tooLong, "66\n"));
  // Only the extended form can look for a path this long, so this is how the test shows no file
  // was made.
  EXPECT_EQ(GetFileAttributesW(ExtendedPath(tooLong).c_str()), INVALID_FILE_ATTRIBUTES);

  // Even when such a file exists (made through the extended-length form), it is not read.
  WriteBytes(ExtendedPath(tooLong), "66\r\n");
  out = "unchanged";
  EXPECT_FALSE(ReadTextFile(tooLong, out, 5));
  EXPECT_EQ(out, "unchanged");
  EXPECT_TRUE(DeleteFileW(ExtendedPath(tooLong).c_str()));
}

}  // namespace
