/*
 * Checks the program-location helpers against this test executable. The file name, full path and
 * folder must come from the running image, and must not change with the current folder.
 * GetProgramFolder gives the path up to and including its last backslash, and ProgramFolderFile
 * appends a bare name to that folder. The shell-folder lookups must give existing, distinct
 * folders, and must fail without touching their output for an identifier the shell does not know.
 */
#include "platform/paths.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "win_support.h"

namespace {

TEST(GetApplicationName, IsTheExecutablesFileStem) { EXPECT_EQ(GetApplicationName(), kTestProgramName); }

TEST(GetProgramFolder, ComesFromTheExecutableNotTheCurrentFolder) {
  TempFolder temp;
  // A folder named like the launcher's, which gets a file carrying the test program's own
  // executable name, so a lookup that trusted the current folder would find it.
  const std::string launcherFolder = temp.path() + "rudedav-e";
  ASSERT_TRUE(CreateDirectoryA(launcherFolder.c_str(), nullptr));
  // A current folder that looks like an installation must not be taken for the program's own.
  WriteBytes(launcherFolder + "\\" + kTestProgramName + ".exe", "planted");
  // Both iterations must give the same path, so the first result is kept and each later one
  // compared with it; the "stale" start values show the helpers overwrite their output.
  std::string first;
  for (const std::string& current : {launcherFolder, std::string("C:\\")}) {
    ASSERT_TRUE(SetCurrentDirectoryA(current.c_str())) << current;

    std::string path = "stale";
    GetProgramPath(path);
    // rfind with a start of 0 tests for a prefix, so the path must not begin with the planted
    // folder.
    EXPECT_NE(path.rfind(launcherFolder, 0), 0u) << path;
    ASSERT_GT(path.size(), 4u);
    EXPECT_EQ(path.substr(path.find_last_of('\\') + 1), std::string(kTestProgramName) + ".exe");
    // The executable itself: a program image, not the planted file.
    EXPECT_EQ(ReadBytes(path).substr(0, 2), "MZ") << path;
    if (first.empty()) first = path;
    EXPECT_EQ(path, first) << "the current folder changed the result";

    std::string folder = "stale";
    GetProgramFolder(folder);
    // The folder is the path cut just after its last backslash, so the backslash stays on the
    // folder.
    EXPECT_EQ(folder, path.substr(0, path.find_last_of('\\') + 1));
    // ProgramFolderFile joins that folder and a bare file name with nothing added between them.
    EXPECT_EQ(ProgramFolderFile("rudedav-e.x"), folder + "rudedav-e.x");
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
  // Two different CSIDL values must not collapse to one folder.
  EXPECT_NE(programs, desktop);
}

TEST(GetSpecialFolder, UnknownIdentifierLeavesTextUnchanged) {
  std::string folder = "unchanged";
  // For an identifier the shell does not know, the call fails and the output keeps its old text.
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
  // The history folder is built from the Documents folder rather than found separately, so the
  // whole path must equal the two joined.
  EXPECT_EQ(history, documents + suffix);
}

}  // namespace
