// The history rewrite, WriteFileDurably and PutFileInPlace on real files under Windows rules: text
// mode, sharing and locks, and a replacement that is never seen half done.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/state_files_scratch.h"
#include "support/retry_limit.h"
#include "support/state_files_win_support.h"
#include "update/file_replace_win.h"
#include "update/history.h"

using namespace state_files_test;

namespace {

using Lines = std::vector<std::string>;

constexpr char kChildReplacer[] = "STATE_FILES_TEST_REPLACE_TARGET";
constexpr std::size_t kGenerationSize = 64 * 1024;

// One generation of the replaced file: its number repeated to a fixed size, so a reader can tell
// a whole generation from a torn or empty one.
std::string Generation(unsigned number) {
    const std::string stamp = std::to_string(number) + ";";
    std::string content;
    while (content.size() + stamp.size() <= kGenerationSize) content += stamp;
    content.resize(kGenerationSize, '.');
    return content;
}

bool IsWholeGeneration(const std::string& content) {
    const std::size_t end = content.find(';');
    return end != std::string::npos && end > 0 && content == Generation(std::stoul(content.substr(0, end)));
}

// The child replaces the target with a new generation, over and over, until it is killed.
const bool g_replaceChild = [] {
    const std::string target = Environment(kChildReplacer);
    if (target.empty()) return false;
    const std::string next = target + ".next";
    for (unsigned number = 1;; ++number) {
        HANDLE file = CreateFileA(next.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        const std::string content = Generation(number);
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
        PutFileInPlace(next, target);
    }
}();

// Reads a file the way a second program would while it may be replaced: open with full
// sharing, so the reader never blocks the replacement.
bool ReadShared(const std::string& path, std::string& content) {
    const driver::Handle file = HoldOpen(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!file) return false;
    content.clear();
    char chunk[16384];
    DWORD count = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &count, nullptr) && count > 0) content.append(chunk, count);
    return true;
}

TEST(WriteHistory, WritesOneLinePerEntryAndLoadsBackTheSame) {
    ScratchFolder scratch;
    const std::string his = scratch.path() + "wejscie-g.cfg.his";
    WriteBytes(his, std::string(1000, 'o') + "\r\n");  // longer than the new history
    const Lines entries{"file: 1 a.bin", "file: 2 data/b.bin", "file:  7 \xB3\xF3\x64\xBC.dat"};
    EXPECT_EQ(WriteHistory(his, entries), 0);
    EXPECT_EQ(ReadBytes(his), "file: 1 a.bin\r\nfile: 2 data/b.bin\r\nfile:  7 \xB3\xF3\x64\xBC.dat\r\n");
    EXPECT_FALSE(Exists(his + ".tmp"));
    Lines loaded;
    EXPECT_TRUE(LoadHistory(his, loaded));
    EXPECT_EQ(loaded, entries);

    EXPECT_EQ(WriteHistory(his, {}), 0);
    EXPECT_EQ(ReadBytes(his), "");
}

TEST(LoadHistory, ReadsAHandEditedWindowsFile) {
    ScratchFolder scratch;
    const std::string his = scratch.path() + "wejscie-g.cfg.his";
    WriteBytes(his, "\r\n\r\nfile: 3 a.bin # old\r\n  \r\n");
    Lines loaded;
    EXPECT_TRUE(LoadHistory(his, loaded));
    EXPECT_EQ(loaded, Lines{"file: 3 a.bin"});
}

TEST(LoadHistory, AHistoryLockedByAnotherProgramIsAFailureNotAFirstRun) {
    ScratchFolder scratch;
    const std::string his = scratch.path() + "x.cfg.his";
    WriteBytes(his, "file: 1 a\r\n");
    const driver::Handle locker = HoldOpen(his, GENERIC_READ, 0);
    ASSERT_TRUE(locker);
    Lines loaded;
    EXPECT_FALSE(LoadHistory(his, loaded));
    EXPECT_TRUE(LoadHistory(scratch.path() + "missing.cfg.his", loaded));
}

TEST(WriteHistory, AHistoryThatCannotBeRewrittenKeepsItsContent) {
    const std::string old = "file: 1 old.bin\r\n";
    const Lines entries{"file: 1 old.bin", "file: 2 new.bin"};
    {
        // The temporary name is taken by a folder: nothing can be created there.
        ScratchFolder scratch;
        const std::string his = scratch.path() + "x.cfg.his";
        WriteBytes(his, old);
        std::filesystem::create_directory(his + ".tmp");
        EXPECT_EQ(WriteHistory(his, entries), -3);
        EXPECT_EQ(ReadBytes(his), old);
    }
}

// A history that cannot be replaced is no failure: the pass's result stands, the old history
// stays in force and the new one is left beside it. Held open without delete sharing here; a
// read-only history refuses the replacement on Windows the same way, but Wine replaces a read-only
// file, so it cannot show that case.
TEST(WriteHistory, AHistoryThatCannotBeReplacedIsNoFailure) {
    const std::string old = "file: 1 old.bin\r\n";
    ScratchFolder scratch;
    const std::string his = scratch.path() + "x.cfg.his";
    WriteBytes(his, old);
    // Held longer than the retries for a file held a moment wait.
    const update_test::ScopedRetryLimit limit(200);
    const driver::Handle reader = HoldOpen(his, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(reader);
    EXPECT_EQ(WriteHistory(his, {"file: 1 old.bin", "file: 2 new.bin"}), 0);
    EXPECT_EQ(ReadBytes(his), old);
    EXPECT_EQ(ReadBytes(his + ".tmp"), "file: 1 old.bin\r\nfile: 2 new.bin\r\n");
}

// Every way the write can end, each on a target with old content: only a complete write may
// change it, and the temporary file is left as far as it got for the caller to judge.
TEST(WriteFileDurably, ChangesTheTargetOnlyWhenEveryStepSucceeded) {
    const std::string fresh = "1\n";  // binary: no CR put before the line feed
    struct Case {
        const char* what;
        const char* written;  // what write() puts in before it answers
        bool writeSucceeds;
        DurableWrite expected;
        const char* temporary;  // the temporary file afterwards; null when there is none
    };
    const Case cases[] = {
        {"complete", fresh.c_str(), true, DurableWrite::Written, nullptr},
        {"write fails half way", "1", false, DurableWrite::NotWritten, "1"},
        {"temporary name taken by a folder", fresh.c_str(), true, DurableWrite::NotCreated, nullptr},
        {"target held without delete sharing", fresh.c_str(), true, DurableWrite::NotInPlace, fresh.c_str()},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const std::string target = scratch.path() + "wejscie-g.cfg.serial";
        const std::string temp = target + ".tmp";
        WriteBytes(target, "old content");
        if (c.expected == DurableWrite::NotCreated) std::filesystem::create_directory(temp);
        // Held longer than the retries for a file held a moment wait.
        const update_test::ScopedRetryLimit limit(200);
        driver::Handle holder;
        if (c.expected == DurableWrite::NotInPlace) {
            holder = HoldOpen(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
            ASSERT_TRUE(holder) << c.what;
        }
        const std::string bytes = c.written;
        const DurableWrite result = WriteFileDurably(target, [&](std::FILE* file) {
            return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && c.writeSucceeds;
        });
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(ReadBytes(target), c.expected == DurableWrite::Written ? fresh : "old content") << c.what;
        if (c.expected == DurableWrite::NotCreated) continue;  // the folder is still there
        if (c.temporary)
            EXPECT_EQ(ReadBytes(temp), c.temporary) << c.what;
        else
            EXPECT_FALSE(Exists(temp)) << c.what;
    }
}

TEST(PutFileInPlace, EndsAsDeleteThenRenameWould) {
    ScratchFolder scratch;
    const std::string target = scratch.path() + "wejscie-g.cfg";
    const std::string fresh = target + ".new";
    struct Case {
        const char* what;
        bool targetExists;
    };
    for (const Case& c : {Case{"over an old file", true}, Case{"no old file", false}}) {
        if (c.targetExists)
            WriteBytes(target, "old manifest, longer than the new one");
        else
            std::filesystem::remove(target);
        WriteBytes(fresh, "new");
        EXPECT_TRUE(PutFileInPlace(fresh, target)) << c.what;
        EXPECT_EQ(ReadBytes(target), "new") << c.what;
        EXPECT_FALSE(Exists(fresh)) << c.what;
    }
}

TEST(PutFileInPlace, ATargetThatCannotGoLeavesBothFiles) {
    ScratchFolder scratch;
    const std::string target = scratch.path() + "t.bin";
    const std::string fresh = scratch.path() + "t.bin.new";
    WriteBytes(fresh, "new");

    WriteBytes(target, "old");
    {
        // Held longer than the retries wait.
        const update_test::ScopedRetryLimit limit(200);
        const driver::Handle user = HoldOpen(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(user);
        EXPECT_FALSE(PutFileInPlace(fresh, target));
        EXPECT_EQ(ReadBytes(target), "old");
        EXPECT_EQ(ReadBytes(fresh), "new");
    }
    std::filesystem::remove(target);
    std::filesystem::create_directory(target);
    EXPECT_FALSE(PutFileInPlace(fresh, target));
    EXPECT_EQ(ReadBytes(fresh), "new");
}

TEST(PutFileInPlace, AReaderAlwaysFindsTheOldOrTheNewFileAndAKillLeavesOne) {
    ScratchFolder scratch;
    const std::string target = scratch.path() + "x.cfg.his";
    WriteBytes(target, Generation(0));
    driver::Process replacer = StartThisProgram({{kChildReplacer, target}});
    ASSERT_TRUE(replacer.ok()) << replacer.error();

    // Watch until the replacer has gone through a good number of generations.
    int observations = 0;
    std::string content;
    unsigned lastSeen = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 3000 && (lastSeen < 200 || observations < 500)) {
        ASSERT_TRUE(ReadShared(target, content)) << "target missing after " << observations << " reads";
        ASSERT_TRUE(IsWholeGeneration(content)) << "torn content after " << observations << " reads";
        lastSeen = std::stoul(content);
        ++observations;
    }
    EXPECT_GT(lastSeen, 0u) << "the replacer never replaced the file";

    replacer.Kill();
    ASSERT_TRUE(ReadShared(target, content));
    EXPECT_TRUE(IsWholeGeneration(content));
}

}  // namespace
