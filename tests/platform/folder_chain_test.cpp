#include "platform/folder_chain.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/path_text.h"

namespace {

// A disk of folders. A folder can be created when its parent exists, it does not exist yet
// and it is not listed as refused. Drive roots are given as existing ("C:").
class FakeDisk {
 public:
  explicit FakeDisk(std::set<std::string> existing, std::set<std::string> refused = {})
      : m_existing(std::move(existing)), m_refused(std::move(refused)) {}

  FolderOps ops() {
    return {[this](const std::string& folder) {
              ++m_calls;
              return m_existing.count(Key(folder)) != 0;
            },
            [this](const std::string& folder) {
              ++m_calls;
              const std::string key = Key(folder);
              std::string parent = key;
              CutLastPathPart(parent);
              if (m_existing.count(key) || m_refused.count(key) || !m_existing.count(Key(parent)))
                return false;
              m_existing.insert(key);
              m_created.push_back(key);
              return true;
            }};
  }

  const std::vector<std::string>& created() const { return m_created; }
  int calls() const { return m_calls; }

 private:
  // "C:\a\" and "C:\a" name the same folder.
  static std::string Key(std::string folder) {
    while (EndsWithSeparator(folder)) folder.pop_back();
    return folder;
  }

  std::set<std::string> m_existing;
  std::set<std::string> m_refused;
  std::vector<std::string> m_created;
  int m_calls = 0;
};

struct ChainCase {
  const char* name;
  std::set<std::string> existing;
  std::set<std::string> refused;
  std::string path;
  int expected;
  std::vector<std::string> created;  // in order
};

TEST(CreateFolderChainWith, CreatesMissingFoldersOutermostFirst) {
  const ChainCase cases[] = {
      {"three levels below an existing root", {"C:"}, {}, "C:\\a\\b\\c\\x.tmp", 8,
       {"C:\\a", "C:\\a\\b", "C:\\a\\b\\c"}},
      {"folder exists already", {"C:", "C:\\a"}, {}, "C:\\a\\x.tmp", 4, {}},
      {"path ends in a separator", {"C:"}, {}, "C:\\a\\b\\", 6, {"C:\\a", "C:\\a\\b"}},
      {"mixed separators", {"C:"}, {}, "C:/a\\b/x.tmp", 6, {"C:/a", "C:/a\\b"}},
      {"partly existing chain", {"C:", "C:\\a"}, {}, "C:\\a\\b\\c\\x", 8, {"C:\\a\\b", "C:\\a\\b\\c"}},
      {"drive that does not exist", {"C:"}, {}, "Q:\\a\\x.tmp", -1, {}},
      {"middle folder cannot be created", {"C:"}, {"C:\\a\\b"}, "C:\\a\\b\\c\\x.tmp", -1, {"C:\\a"}},
      {"relative path", {""}, {}, "a\\b\\x.tmp", 3, {"a", "a\\b"}},
  };
  for (const ChainCase& c : cases) {
    FakeDisk disk(c.existing, c.refused);
    EXPECT_EQ(CreateFolderChainWith(c.path, disk.ops()), c.expected) << c.name;
    EXPECT_EQ(disk.created(), c.created) << c.name;
  }
}

TEST(CreateFolderChainWith, BareNameTouchesNothing) {
  FakeDisk disk({"C:"});
  EXPECT_EQ(CreateFolderChainWith("x.tmp", disk.ops()), 0);
  EXPECT_EQ(CreateFolderChainWith("", disk.ops()), 0);
  EXPECT_EQ(disk.calls(), 0);
}

TEST(CreateFolderChainWith, RefusesPathsLongerThanAMaxPathBuffer) {
  const std::string folder = "C:\\a\\";
  for (std::size_t length : {kLongestPath, kLongestPath + 1, std::size_t{400}}) {
    FakeDisk disk({"C:"});
    const std::string path = folder + std::string(length - folder.size(), 'n');
    const bool accepted = length <= kLongestPath;
    EXPECT_EQ(CreateFolderChainWith(path, disk.ops()), accepted ? 4 : -1) << "length " << length;
    EXPECT_EQ(disk.created().size(), accepted ? 1u : 0u) << "length " << length;
  }
}

TEST(CreateFolderChainWith, EndsWhenCreatedFoldersNeverAppear) {
  int creations = 0;
  const FolderOps vanishing{[](const std::string&) { return false; },
                            [&creations](const std::string&) { return ++creations, true; }};
  EXPECT_EQ(CreateFolderChainWith("C:\\a\\b\\x.tmp", vanishing), -1);
  EXPECT_LE(creations, 3);
}

}  // namespace
