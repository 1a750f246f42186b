// Putting a settings file's backup back after a failed rewrite: one replacing move, so that the
// browser's file is there at every moment, also when the move itself fails. (The failed rewrite
// that leads here is shown natively, SettingsFileTest.FailedWriteLeavesTheOriginalInPlace: a
// full disk cannot be had under Wine.)
#include "install/settings_restore.h"

#include <gtest/gtest.h>

#include "tests/driver/driver.h"
#include "tests/install/install_harness.h"

using namespace install_test;

namespace {

class SettingsRestore : public ::testing::Test {
protected:
    test_files::ScratchFolder m_scratch;
    const std::string m_path = m_scratch / "operaprefs.ini";
    const std::string m_backup = m_path + ".org";
};

}  // namespace

TEST_F(SettingsRestore, BackupReplacesTheHalfWrittenFile) {
    ASSERT_TRUE(WriteBytes(m_path, "Home URL=http://no"));
    ASSERT_TRUE(WriteBytes(m_backup, "Home URL=http://old/\r\n"));
    EXPECT_TRUE(PutBackupInPlace(m_backup, m_path));
    EXPECT_EQ(ReadBytes(m_path), "Home URL=http://old/\r\n");
    EXPECT_FALSE(IsFile(m_backup));
}

TEST_F(SettingsRestore, AMoveThatFailsLeavesBothFilesInPlace) {
    ASSERT_TRUE(WriteBytes(m_path, "Home URL=http://no"));
    ASSERT_TRUE(WriteBytes(m_backup, "Home URL=http://old/\r\n"));
    {
        // A browser holding its settings file open without sharing deletion: it cannot be
        // replaced. A delete before a rename would fail here too; one that succeeded, followed
        // by a rename that failed, would leave no settings file at all.
        driver::Handle held(::CreateFileA(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_FALSE(PutBackupInPlace(m_backup, m_path));
        EXPECT_EQ(ReadBytes(m_path), "Home URL=http://no");
        EXPECT_EQ(ReadBytes(m_backup), "Home URL=http://old/\r\n");
    }
    EXPECT_TRUE(PutBackupInPlace(m_backup, m_path)) << "once the file is free the backup goes back";
    EXPECT_EQ(ReadBytes(m_path), "Home URL=http://old/\r\n");
}
