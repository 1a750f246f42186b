#include "platform/folders.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/path_text.h"
#include "win_support.h"

namespace {

// Removes a folder tree at the end of the scope, also when an assertion ends the test early.
struct TreeRemover {
  std::string folder;
  ~TreeRemover() { RemoveTree(folder); }
};

TEST(CreateFolderChain, CreatesEveryFolderBelowTheDriveRoot) {
  // "C:\a\b\c\x.tmp" with a one-letter top folder that does not exist yet, so the last
  // separator is at position 8 whatever letter is free.
  std::string top;
  for (char letter = 'a'; letter <= 'z' && top.empty(); ++letter) {
    const std::string candidate = std::string("C:\\") + letter;
    if (GetFileAttributesA(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) top = candidate;
  }
  ASSERT_FALSE(top.empty()) << "every C:\\<letter> exists";
  TreeRemover remover{top};

  const std::string path = top + "\\b\\c\\x.tmp";
  EXPECT_EQ(CreateFolderChain(path), 8);
  EXPECT_TRUE(FolderExists(top + "\\b\\c"));
  EXPECT_EQ(CountEntries(top + "\\b\\c"), 0) << "the file itself is not created";
}

TEST(CreateFolderChain, ExistingFolderCreatesNothing) {
  TempFolder temp;
  const int lastSeparator = static_cast<int>(temp.path().size()) - 1;
  EXPECT_EQ(CreateFolderChain(temp.path() + "x.tmp"), lastSeparator);
  EXPECT_EQ(CreateFolderChain(temp.path()), lastSeparator);
  EXPECT_EQ(CountEntries(temp.path()), 0);
}

TEST(CreateFolderChain, AcceptsBothSeparators) {
  TempFolder temp;
  const std::string path = temp.path() + "a/b\\c/x.tmp";
  EXPECT_EQ(CreateFolderChain(path), static_cast<int>(path.size()) - 6);
  EXPECT_TRUE(FolderExists(temp.path() + "a\\b\\c"));
}

TEST(CreateFolderChain, BareNameCreatesNothing) {
  TempFolder temp;
  ASSERT_TRUE(SetCurrentDirectoryA(temp.path().c_str()));
  EXPECT_EQ(CreateFolderChain("x.tmp"), 0);
  EXPECT_EQ(CountEntries(temp.path()), 0);
}

TEST(CreateFolderChain, MissingDriveFails) {
  const DWORD drives = GetLogicalDrives();
  char letter = 0;
  for (char c = 'Y'; c >= 'D' && !letter; --c)
    if (!(drives & (1u << (c - 'A')))) letter = c;
  ASSERT_NE(letter, 0) << "no free drive letter";
  EXPECT_EQ(CreateFolderChain(std::string(1, letter) + ":\\a\\b\\x.tmp"), -1);
}

TEST(CreateFolderChain, PathsLongerThanAMaxPathBufferAreRefused) {
  TempFolder temp;
  struct Case {
    const char* subfolder;
    std::size_t length;
  };
  for (const Case& c : {Case{"fits", kLongestPath}, Case{"too_long", kLongestPath + 1}}) {
    const std::string folder = temp.path() + c.subfolder + "\\";
    const std::string path = folder + std::string(c.length - folder.size(), 'n');
    const bool accepted = c.length <= kLongestPath;
    EXPECT_EQ(CreateFolderChain(path), accepted ? static_cast<int>(folder.size()) - 1 : -1) << c.length;
    EXPECT_EQ(FolderExists(folder), accepted) << c.length;
  }
}

}  // namespace
