/*
 * Makes .lnk files with CreateShellLink in a temporary folder and reads them back through
 * test_files::LoadLink and the raw header flags. A link records its target, arguments, description
 * and a working folder, which is the target's folder without its final backslash. A later call
 * replaces an earlier link at the same path. The link path is read in the ANSI code page. Paths
 * longer than kLongestPath give E_INVALIDARG and nothing is written.
 */
#include "platform/shell_link.h"

#include <shlobj.h>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/handles.h"
#include "platform/path_text.h"
#include "win_support.h"

namespace {

// LinkFlags of a .lnk file: a 32-bit word at offset 0x14 of its header; HasArguments tells
// whether the link records an argument field at all.
constexpr DWORD kLinkHasArguments = 0x20;

// Reads the flag word straight from the file bytes; a file shorter than 0x18 bytes cannot hold it,
// so 0 comes back and no flag reads as set.
DWORD LinkFlags(const std::string& linkPath) {
  const std::string bytes = ReadBytes(linkPath);
  DWORD flags = 0;
  // memcpy copies the word out rather than casting the pointer, so the read at offset 0x14 does
  // not depend on alignment.
  if (bytes.size() >= 0x18) std::memcpy(&flags, bytes.data() + 0x14, sizeof flags);
  return flags;
}

// Loads the link, failing the test when it cannot be loaded.
test_files::LinkProperties LoadLink(const std::string& linkPath) {
  const test_files::LinkProperties properties = test_files::LoadLink(linkPath);
  if (!properties.loaded) ADD_FAILURE() << "cannot load " << linkPath;
  return properties;
}

class CreateShellLinkTest : public ::testing::Test {
 protected:
  // Each thread that makes links initialises COM once, as the install job does.
  static void SetUpTestSuite() { CoInitialize(nullptr); }

  // A launcher file inside the install layout, so the link's target exists.
  std::string MakeLauncher(const std::string& subfolder) {
    // CreateDirectoryA's result is ignored, so a second call with the same subfolder reuses the
    // folder.
    const std::string folder = m_temp.path() + subfolder;
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string launcher = folder + "\\rudedav-e.exe";
    // The file only has to exist for the link's target; these two bytes are all it holds.
    WriteBytes(launcher, "MZ");
    return launcher;
  }

  TempFolder m_temp;
};

TEST_F(CreateShellLinkTest, RecordsTargetArgumentsDescriptionAndWorkingFolder) {
  const std::string launcher = MakeLauncher("rudedav-e");
  const std::string linkPath = m_temp.path() + "Uninstall.lnk";
  const std::string description = launcher + " /uninstall";
  ASSERT_EQ(CreateShellLink(launcher, linkPath, description, "/uninstall"), S_OK);

  const test_files::LinkProperties link = LoadLink(linkPath);
  EXPECT_EQ(link.target, launcher);
  EXPECT_EQ(link.arguments, "/uninstall");
  EXPECT_EQ(link.description, description);
  EXPECT_EQ(link.workingFolder, m_temp.path() + "rudedav-e");  // no final separator
  // Arguments were given, so the header must mark an argument field.
  EXPECT_TRUE(LinkFlags(linkPath) & kLinkHasArguments);
}

TEST_F(CreateShellLinkTest, WithoutArgumentsTheLinkRecordsNone) {
  const std::string launcher = MakeLauncher("rudedav-e");
  const std::string linkPath = m_temp.path() + "Tarmelo Zabaweko Bazaro.lnk";
  ASSERT_EQ(CreateShellLink(launcher, linkPath, launcher, nullptr), S_OK);

  const test_files::LinkProperties link = LoadLink(linkPath);
  EXPECT_EQ(link.target, launcher);
  EXPECT_EQ(link.arguments, "");
  EXPECT_EQ(link.description, launcher);
  // With nullptr arguments not even an empty argument field is written, so the flag bit stays
  // clear.
  EXPECT_FALSE(LinkFlags(linkPath) & kLinkHasArguments) << "an argument field was written";
}

TEST_F(CreateShellLinkTest, OverwritesAnExistingLink) {
  const std::string oldLauncher = MakeLauncher("old");
  const std::string newLauncher = MakeLauncher("new");
  const std::string linkPath = m_temp.path() + "Tarmelo Zabaweko Bazaro.lnk";
  ASSERT_EQ(CreateShellLink(oldLauncher, linkPath, "old one", "/uninstall"), S_OK);
  // The second call, without arguments, must drop the arguments the first link recorded rather
  // than keep them.
  ASSERT_EQ(CreateShellLink(newLauncher, linkPath, "new one", nullptr), S_OK);

  const test_files::LinkProperties link = LoadLink(linkPath);
  EXPECT_EQ(link.target, newLauncher);
  EXPECT_EQ(link.description, "new one");
  EXPECT_EQ(link.workingFolder, m_temp.path() + "new");
  EXPECT_EQ(link.arguments, "");
  EXPECT_FALSE(LinkFlags(linkPath) & kLinkHasArguments);
}

TEST_F(CreateShellLinkTest, TargetWithoutSeparatorGetsEmptyWorkingFolder) {
  const std::string linkPath = m_temp.path() + "bare.lnk";
  // A bare file name has no folder part, so the working folder comes out empty.
  ASSERT_EQ(CreateShellLink("rudedav-e.exe", linkPath, "bare", nullptr), S_OK);
  EXPECT_EQ(LoadLink(linkPath).workingFolder, "");
}

TEST_F(CreateShellLinkTest, LinkPathIsReadInTheAnsiCodePage) {
  // Windows-1250 decodes the narrow name's bytes, and the wide name checked is what those bytes
  // mean in that code page.
  ASSERT_EQ(GetACP(), 1250u) << "the Polish code page is part of the test set-up";
  const std::string launcher = MakeLauncher("rudedav-e");
  ASSERT_EQ(CreateShellLink(launcher, m_temp.path() + "Skrót ę.lnk", launcher, nullptr), S_OK);
  const std::wstring expected = Widen(m_temp.path()) + L"Skr\u00F3t \u0119.lnk";
  EXPECT_NE(GetFileAttributesW(expected.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(CreateShellLinkTest, FailuresWriteNothing) {
  const std::string launcher = MakeLauncher("rudedav-e");
  // A link in a folder that does not exist fails with some failure code, not one fixed value.
  EXPECT_TRUE(FAILED(CreateShellLink(launcher, m_temp.path() + "missing\\x.lnk", launcher, nullptr)));

  // longest has kLongestPath - 4 characters, so longest + ".lnk" is exactly kLongestPath long and
  // accepted, while longest + "n.lnk" is one longer and refused.
  const std::string longest = m_temp.path() + std::string(kLongestPath - m_temp.path().size() - 4, 'n');
  EXPECT_EQ(CreateShellLink(launcher, longest + "n.lnk", launcher, nullptr), E_INVALIDARG);
  // This target is kLongestPath + 1 characters long, one past the limit, and is refused in the
  // same way.
  const std::string longTarget = m_temp.path() + std::string(kLongestPath + 1 - m_temp.path().size(), 't');
  EXPECT_EQ(CreateShellLink(longTarget, m_temp.path() + "t.lnk", "t", nullptr), E_INVALIDARG);
  // None of the three failures left a file behind, so the folder holds only MakeLauncher's
  // "rudedav-e".
  EXPECT_EQ(CountEntries(m_temp.path()), 1) << "only the launcher's folder";

  // The longest accepted link path still works.
  EXPECT_EQ(CreateShellLink(launcher, longest + ".lnk", launcher, nullptr), S_OK);
  EXPECT_TRUE(FileExists(longest + ".lnk"));
}

}  // namespace
