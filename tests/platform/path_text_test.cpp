#include "platform/path_text.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
  const char* input;
  const char* expected;
};

TEST(CutLastPathPart, CutsBackToTheParentFolder) {
  const PathCase cases[] = {
      {"C:\\games\\rudedav-e\\", "C:\\games\\"},
      {"C:\\games\\rudedav-e", "C:\\games\\"},
      {"abc", ""},
      {"", ""},
      {"C:/games/rudedav-e/", "C:/games/"},
      {"C:\\games/rudedav-e", "C:\\games/"},   // mixed separators
      {"C:/games\\rudedav-e\\", "C:/games\\"},
      {"C:\\", ""},
      {"\\", ""},
      {"/x", "/"},
      {"a\\\\", "a\\"},                        // doubled separator: only one is dropped
      {"C:\\games\\a", "C:\\games\\"},         // one-character name
  };
  for (const PathCase& c : cases) {
    std::string path = c.input;
    CutLastPathPart(path);
    EXPECT_EQ(path, c.expected) << "input: " << c.input;
  }
}

TEST(CutLastPathPart, RepeatedCutsClimbToEmpty) {
  std::string path = "C:\\x\\rudedav-e\\rudedav-e.exe";
  const char* steps[] = {"C:\\x\\rudedav-e\\", "C:\\x\\", "C:\\", "", ""};
  for (const char* expected : steps) {
    CutLastPathPart(path);
    EXPECT_EQ(path, expected);
  }
}

TEST(RemoveNamePart, KeepsTheFolderWithItsSeparator) {
  const PathCase cases[] = {
      {"C:\\x\\rudedav-e\\rudedav-e", "C:\\x\\rudedav-e\\"},
      {"C:/x/rudedav-e", "C:/x/"},
      {"C:\\x/rudedav-e", "C:\\x/"},
      {"C:\\x\\", "C:\\x\\"},
      {"rudedav-e", ""},
      {"", ""},
  };
  for (const PathCase& c : cases) EXPECT_EQ(RemoveNamePart(c.input), c.expected) << "input: " << c.input;
}

TEST(FileStem, DropsFolderAndLastExtension) {
  const PathCase cases[] = {
      {"C:\\x\\rudedav-e.exe", "rudedav-e"},
      {"Z:/tmp/build/platform_win_test.exe", "platform_win_test"},
      {"C:\\dir.with.dots\\starter", "starter"},  // dots in a folder are not an extension
      {"C:\\x\\a.b.exe", "a.b"},
      {"starter.exe", "starter"},
      {"starter", "starter"},
      {"C:\\x\\", ""},
      {"", ""},
  };
  for (const PathCase& c : cases) EXPECT_EQ(FileStem(c.input), c.expected) << "input: " << c.input;
}

TEST(EndsWithSeparator, AcceptsBothSeparators) {
  EXPECT_TRUE(EndsWithSeparator("C:\\x\\"));
  EXPECT_TRUE(EndsWithSeparator("C:\\x/"));
  EXPECT_FALSE(EndsWithSeparator("C:\\x"));
  EXPECT_FALSE(EndsWithSeparator(""));
}

}  // namespace
