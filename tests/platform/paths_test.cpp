#include "platform/paths.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include <gtest/gtest.h>

#include "win_support.h"

namespace {

// Creates nested folders below `base` (which ends in "\") so that the deepest one's path,
// without a final separator, is exactly `length` characters long; returns that path.
std::string MakeFolderOfLength(const std::string& base, std::size_t length) {
  std::string folder = base.substr(0, base.size() - 1);
  while (length - folder.size() > 60) {
    folder += "\\" + std::string(50, 'd');
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  folder += "\\" + std::string(length - folder.size() - 1, 'e');
  EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder.size();
  return folder;
}

TEST(GetApplicationName, IsTheExecutablesFileStem) { EXPECT_EQ(GetApplicationName(), TEST_PROGRAM_NAME); }

TEST(GetProgramFolder, ComesFromTheCurrentFolderNotTheExecutable) {
  TempFolder temp;
  const std::string launcherFolder = temp.path() + "rudedav-e";
  ASSERT_TRUE(CreateDirectoryA(launcherFolder.c_str(), nullptr));
  for (const std::string& current : {launcherFolder, std::string("C:\\")}) {
    ASSERT_TRUE(SetCurrentDirectoryA(current.c_str())) << current;
    const std::string expectedFolder = current.back() == '\\' ? current : current + "\\";

    std::string folder = "stale";
    GetProgramFolder(folder);
    EXPECT_EQ(folder, expectedFolder);

    std::string path = "stale";
    GetProgramPath(path);
    EXPECT_EQ(path, expectedFolder + TEST_PROGRAM_NAME + ".exe");
    // The executable itself lives in the build tree, not here.
    EXPECT_FALSE(FileExists(path)) << path;
  }
}

TEST(GetProgramFolder, RefusesResultsLongerThanAMaxPathBuffer) {
  const std::size_t name = std::strlen(TEST_PROGRAM_NAME);
  const std::size_t longestForPath = LONGEST_PATH - name - std::strlen("\\.exe");
  const std::size_t longestForFolder = LONGEST_PATH - name - 1;
  struct Case {
    std::size_t currentLength;
    bool pathFits;
    bool folderFits;
  };
  const Case cases[] = {{longestForPath, true, true},
                        {longestForPath + 1, false, true},
                        {longestForFolder, false, true},
                        {longestForFolder + 1, false, false}};
  for (const Case& c : cases) {
    TempFolder temp;
    const std::string current = MakeFolderOfLength(temp.path(), c.currentLength);
    ASSERT_TRUE(SetCurrentDirectoryA(current.c_str())) << current.size();

    std::string path = "stale";
    GetProgramPath(path);
    EXPECT_EQ(path, c.pathFits ? current + "\\" + TEST_PROGRAM_NAME + ".exe" : "") << c.currentLength;
    EXPECT_LE(path.size(), LONGEST_PATH);

    // When the folder cannot be formed, the old text stays and only gains a final separator.
    const struct {
      const char* before;
      const char* unformed;
    } previous[] = {{"D:\\previous", "D:\\previous/"}, {"D:\\previous\\", "D:\\previous\\"}, {"", ""}};
    for (const auto& p : previous) {
      std::string folder = p.before;
      GetProgramFolder(folder);
      EXPECT_EQ(folder, c.folderFits ? current + "\\" : p.unformed) << c.currentLength << " " << p.before;
    }
  }
}

TEST(GetSpecialFolder, GivesExistingShellFolders) {
  std::string desktop;
  ASSERT_TRUE(GetSpecialFolder(desktop, CSIDL_DESKTOPDIRECTORY));
  EXPECT_TRUE(FolderExists(desktop)) << desktop;
  std::string viaHelper;
  ASSERT_TRUE(GetDesktopFolder(viaHelper));
  EXPECT_EQ(viaHelper, desktop);

  std::string programs;
  ASSERT_TRUE(GetSpecialFolder(programs, CSIDL_PROGRAMS));
  EXPECT_TRUE(FolderExists(programs)) << programs;
  EXPECT_NE(programs, desktop);
}

TEST(GetSpecialFolder, UnknownIdentifierLeavesTextUnchanged) {
  std::string folder = "unchanged";
  EXPECT_FALSE(GetSpecialFolder(folder, 0xFE));
  EXPECT_EQ(folder, "unchanged");
}

TEST(GetHistoryFolder, LiesInMyDocuments) {
  const std::string suffix = "\\Tarmelo Historia\\";
  const std::string history = GetHistoryFolder();
  ASSERT_GT(history.size(), suffix.size());
  EXPECT_EQ(history.substr(history.size() - suffix.size()), suffix);
  std::string documents;
  ASSERT_TRUE(GetSpecialFolder(documents, CSIDL_PERSONAL));
  EXPECT_EQ(history, documents + suffix);
}

}  // namespace
