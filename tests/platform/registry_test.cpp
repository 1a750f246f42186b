/*
 * Checks ReadRegistryText against a machine-wide value and against values this test writes under
 * its own key in HKEY_CURRENT_USER. A read succeeds only when the key and value exist and the
 * stored data fit in 260 bytes. The text is the stored bytes up to the first zero byte or up to
 * their end, whatever the value type. On failure the output string keeps what it held before.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include "platform/handles.h"

namespace {

TEST(ReadRegistryText, ReadsTheProgramFilesFolder) {
  std::string folder;
  ASSERT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, kProgramFilesKey, kProgramFilesValue, folder));
  EXPECT_EQ(folder, "C:\\Program Files");  // what a 32-bit Wine prefix holds
}

TEST(ReadRegistryText, MissingKeyOrValueLeavesTextUnchanged) {
  std::string out = "unchanged";
  EXPECT_FALSE(ReadRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\No Such Key Here", kProgramFilesValue, out));
  EXPECT_FALSE(ReadRegistryText(HKEY_LOCAL_MACHINE, kProgramFilesKey, "NoSuchValue", out));
  EXPECT_EQ(out, "unchanged");
}

// Values written under a key of this test's own, removed afterwards.
class RegistryValues : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the key name keeps concurrent runs of this test program from sharing a
    // key.
    m_keyPath = "Software\\StarterPlatformTest" + std::to_string(GetCurrentProcessId());
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &created, nullptr),
              ERROR_SUCCESS);
    // m_key owns the handle from here on; TearDown closes it and then deletes the key, so no
    // values outlive the test.
    m_key.reset(created);
  }
  void TearDown() override {
    m_key.reset();
    RegDeleteKeyA(HKEY_CURRENT_USER, m_keyPath.c_str());
  }
  // Writes raw bytes exactly as given, so a case controls whether a terminating zero is stored at
  // all.
  void Set(const char* name, DWORD type, const std::string& bytes) {
    ASSERT_EQ(RegSetValueExA(m_key.get(), name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }

  std::string m_keyPath;
  UniqueHKey m_key;
};

TEST_F(RegistryValues, TextEndsAtTheFirstZeroByteAndFitsIn260Bytes) {
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;  // as stored
    bool ok;
    std::string expected;
  };
  // 259 characters plus the terminating zero make exactly 260 bytes, the most accepted; "too_long"
  // stores 261 bytes and must fail.
  const std::string longest(259, 'p');
  const Case cases[] = {
      {"plain", REG_SZ, std::string("C:\\Program Files\0", 17), true, "C:\\Program Files"},
      {"polish", REG_SZ, std::string("C:\\Pliki programów\0", 19), true, "C:\\Pliki programów"},
      {"longest", REG_SZ, longest + '\0', true, longest},
      {"too_long", REG_SZ, longest + "p" + '\0', false, "unchanged"},
      {"inner_zero", REG_BINARY, std::string("ab\0cd", 5), true, "ab"},
      // Not zero-terminated: the text ends with the stored bytes, not past them.
      {"unterminated", REG_BINARY, std::string(260, 'u'), true, std::string(260, 'u')},
      {"empty", REG_SZ, std::string(1, '\0'), true, ""},
  };
  for (const Case& c : cases) Set(c.name, c.type, c.bytes);
  for (const Case& c : cases) {
    // out starts as "unchanged" so a failed read can be seen to leave it alone; "unterminated"
    // passes with all 260 bytes because no zero byte is stored.
    std::string out = "unchanged";
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, m_keyPath, c.name, out), c.ok) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

}  // namespace
