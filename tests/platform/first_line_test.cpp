#include "platform/first_line.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

struct LineCase {
  std::string text;  // as read in text mode: line ends are "\n"
  int limit;
  std::string expected;
};

TEST(TakeFirstLine, FollowsTheLimitRule) {
  const LineCase cases[] = {
      // The version file is read with limit 5.
      {"12345\n", 5, "1234"},
      {"66\n", 5, "66\n"},
      {"66", 5, "66"},
      {"abc\n", 5, "abc\n"},   // line end is the fourth character: still inside the limit
      {"abcd\n", 5, "abcd"},   // line end would be the fifth: cut
      {"\nxyz", 5, "\n"},
      {"", 5, ""},
      {"a\nb", 1, ""},         // limit 1 leaves room for nothing
      {"a\nb", 2, "a"},
      {"ab\ncd", INT_MAX, "ab\n"},
      // The manifest interpreter reads with limit -1; 0 behaves the same.
      {"66\nsecond\n", -1, "66"},
      {"66\nsecond\n", 0, "66"},
      {"no line end", -1, "no line end"},
      {"\nsecond", -1, ""},
      {"", -1, ""},
      {"", 0, ""},
      {"C:\\Program Files\\setup.exe\n", INT_MIN, "C:\\Program Files\\setup.exe"},
      {"\xBF\xF3\xB3w\nx", -1, "\xBF\xF3\xB3w"},  // 8-bit text passes unchanged
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(TakeFirstLine(c.text, c.limit), c.expected) << "text: " << c.text << " limit: " << c.limit;
  }
}

TEST(TakeFirstLine, LongLineIsCutOnlyByThePositiveLimit) {
  const std::string line(5000, 'x');
  const std::string text = line + "\nrest";
  EXPECT_EQ(TakeFirstLine(text, -1), line);
  EXPECT_EQ(TakeFirstLine(text, 1000), std::string(999, 'x'));
  EXPECT_EQ(TakeFirstLine(text, 5002), line + "\n");
}

}  // namespace
