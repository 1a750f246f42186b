// Files that another program holds for a moment (a virus scanner, the search indexer): every
// place where the update puts a file in place waits for it, up to a bound, and past the bound
// fails as it always did. Wine enforces share modes, so the hold here is the real obstacle.
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/update/support/fetch_fixtures.h"
#include "tests/update/support/pack_archive_bytes.h"
#include "tests/update/support/report_recorder.h"
#include "tests/update/support/retry_limit.h"
#include "tests/update/support/test_server.h"
#include "update/fetcher.h"
#include "update/file_replace_win.h"
#include "update/history.h"
#include "update/pack_archive.h"

namespace {

using update_test::ReadBytes;
using update_test::ScopedRetryLimit;
using update_test::WriteBytes;

// Opens the file the way a scanner does, without delete sharing, holds it for holdMs on its own
// thread and lets go. The hold has begun when the constructor returns.
class Holder {
public:
    Holder(const std::string& path, DWORD holdMs) {
        m_file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        m_thread = std::thread([this, holdMs] {
            ::Sleep(holdMs);
            ::CloseHandle(m_file);
        });
    }
    ~Holder() { m_thread.join(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool ok() const { return m_file != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::thread m_thread;
};

constexpr unsigned long kLimitMs = 800;

TEST(FileRetry, AHeldTargetIsWaitedForUpToTheBound) {
    update_test::ScratchFolder scratch;
    const std::string folder = scratch.Path() + "\\";
    update_test::TestServer server(update_test::kPrimaryHost, update_test::kSecondaryHost);
    ASSERT_TRUE(server.Started()) << server.StartError();
    GetUpdateServers() = {server.BaseUrl("primary"), server.BaseUrl("secondary"), update_test::kPrimaryHost,
                          update_test::kSecondaryHost};
    ASSERT_TRUE(server.Publish("primary", "fetched.bin", "new fetched"));
    ASSERT_TRUE(server.Publish("secondary", "fetched.bin", "new fetched"));
    update_test::ReportRecorder recorder;

    // Each operation starts over an old target and returns the code its caller sees.
    struct Operation {
        const char* what;
        const char* target;
        std::function<int()> run;
        int success;
        int failure;  // what a target that stays held gives
        const char* fresh;
    };
    const Operation operations[] = {
        {"manifest put in place", "m.cfg",
         [&] {
             WriteBytes(folder + "m.cfg.new", "new manifest");
             return PutFileInPlace(folder + "m.cfg.new", folder + "m.cfg") ? 1 : 0;
         },
         1, 0, "new manifest"},
        {"history rewritten", "m.cfg.his",
         // A history that stays held is no failure of the pass: the old one stays in force.
         [&] { return WriteHistory(folder + "m.cfg.his", {"file: a.dat"}); }, 0, 0, "file: a.dat\r\n"},
        {"pack entry unpacked", "entry.bin",
         [&] {
             WriteBytes(folder + "a.pack", state_files_test::PackBytes().Entry("entry.bin", "new entry").bytes());
             UnpackArchive(folder, folder + "a.pack");
             return ReadBytes(folder + "entry.bin") == "new entry" ? 1 : 0;
         },
         1, 0, "new entry"},
        {"fetched file put in place", "fetched.bin",
         [&] {
             return FetchFile(folder + "fetched.bin", server.BaseUrl("primary") + "fetched.bin",
                              server.BaseUrl("secondary") + "fetched.bin", -1, 0);
         },
         0, -1, "new fetched"},
    };
    struct Hold {
        const char* what;
        DWORD holdMs;
        bool passes;
    };
    const ScopedRetryLimit limit(kLimitMs);
    for (const Hold hold : {Hold{"held for 300 ms", 300, true}, Hold{"held past the bound", kLimitMs + 1000, false}}) {
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(operation.what) + ", " + hold.what);
            const std::string target = folder + operation.target;
            ASSERT_TRUE(WriteBytes(target, "old"));
            int result = 0;
            DWORD took = 0;
            {
                const Holder holder(target, hold.holdMs);
                ASSERT_TRUE(holder.ok());
                const DWORD start = ::GetTickCount();
                result = operation.run();
                took = ::GetTickCount() - start;
            }
            if (hold.passes) {
                EXPECT_EQ(result, operation.success);
                EXPECT_EQ(ReadBytes(target), operation.fresh);
                EXPECT_GE(took, 250u) << "the target was free before the hold ended";
            } else {
                EXPECT_EQ(result, operation.failure);
                EXPECT_EQ(ReadBytes(target), "old");
                EXPECT_GE(took, kLimitMs - 50) << "gave up before the bound";
                EXPECT_LT(took, kLimitMs + 900) << "waited past the bound";
            }
        }
    }
}

// What no waiting mends is not waited for: a folder in the target's place.
TEST(FileRetry, AFolderInTheWayFailsAtOnce) {
    update_test::ScratchFolder scratch;
    const std::string target = scratch.Path() + "\\m.cfg";
    ASSERT_TRUE(::CreateDirectoryA(target.c_str(), nullptr));
    WriteBytes(target + ".new", "new");
    const ScopedRetryLimit limit(5000);
    const DWORD start = ::GetTickCount();
    EXPECT_FALSE(PutFileInPlace(target + ".new", target));
    EXPECT_LT(::GetTickCount() - start, 1000u);
    EXPECT_EQ(ReadBytes(target + ".new"), "new");
}

}  // namespace
