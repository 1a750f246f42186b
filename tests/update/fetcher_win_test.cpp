// FetchFile under Wine with the real WinINet against the loopback test server: which requests it
// makes, what ends up in the local file, what it reports, and how it fails.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/report_messages.h"
#include "framework/app.h"
#include "tests/update/support/report_recorder.h"
#include "tests/update/support/fetch_fixtures.h"
#include "tests/update/support/test_server.h"
#include "update/fetcher.h"
#include "update/fetcher_rules.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using update_test::Bytes;
using update_test::kPrimaryHost;
using update_test::kSecondaryHost;
using update_test::ListFolder;
using update_test::ReadBytes;
using update_test::Report;
using update_test::Gzip;
using update_test::ServedRequest;
using update_test::WriteBytes;

namespace {

// The gzip file with its trailer's CRC-32 (the 4 bytes before the length) changed.
std::string WithBadCrc(std::string gzip) {
    gzip[gzip.size() - 8] = static_cast<char>(gzip[gzip.size() - 8] ^ 0x5A);
    return gzip;
}

// Compares file contents without printing megabytes: the sizes and the first difference.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected; first difference at offset " << at;
}

// "server path status", the shape the request lists are compared in.
std::vector<std::string> Summaries(const std::vector<ServedRequest>& requests, size_t from = 0) {
    std::vector<std::string> lines;
    for (size_t i = from; i < requests.size(); ++i) {
        lines.push_back(requests[i].server + " " + requests[i].path + " " + std::to_string(requests[i].status));
    }
    return lines;
}

DWORD Elapsed(DWORD since) { return ::GetTickCount() - since; }

class FetchFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_bUseSecondary = 0;
        ASSERT_TRUE(server.Started()) << server.StartError();
        ASSERT_TRUE(recorder.Ready());
        GetUpdateServers() = {server.BaseUrl("primary"), server.BaseUrl("secondary"), kPrimaryHost, kSecondaryHost};
    }

    void TearDown() override {
        // Every request carried exactly the virtual host of the server it went to.
        for (const ServedRequest& request : server.Requests()) {
            EXPECT_EQ(request.host, request.server == "primary" ? kPrimaryHost : kSecondaryHost) << request.path;
        }
    }

    std::string Local(const std::string& name) const { return local.Path() + "\\" + name; }
    std::string PrimaryUrl(const std::string& name) const { return server.BaseUrl("primary") + name; }
    std::string SecondaryUrl(const std::string& name) const { return server.BaseUrl("secondary") + name; }

    // Fetches a name the way the update does: local folder + name, base URLs + name.
    int Fetch(const std::string& name, bool withSecondary = true, int tag = -1) {
        return FetchFile(Local(name), PrimaryUrl(name), withSecondary ? SecondaryUrl(name) : std::string(), tag, 0);
    }

    std::vector<std::string> Served(size_t from = 0) const { return Summaries(server.Requests(), from); }

    update_test::TestServer server{kPrimaryHost, kSecondaryHost};
    update_test::ScratchFolder local;
    update_test::ReportRecorder recorder;
};

// ---- Requests and the compressed variant -------------------------------------------------------

TEST_F(FetchFileTest, AsksForTheCompressedVariantOfPackAndExeNamesOnly) {
    const struct {
        const char* name;
        std::vector<std::string> served;  // what the primary is asked for
        bool getsVariant;                 // the local file is the variant's bytes
    } cases[] = {
        {"data/UPPER.PACK", {"primary /g/data/UPPER.PACK 200"}, false},
        {"Setup.EXE", {"primary /g/Setup.EXE 200"}, false},
        {"x.exe", {"primary /g/x.exe.comp 200"}, true},
        {"levels/music.pack", {"primary /g/levels/music.pack.comp 200"}, true},
        {"notes.packs", {"primary /g/notes.packs 200"}, false},
        {"readme.txt", {"primary /g/readme.txt 200"}, false},
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A variant beside every file; a non-gzip variant is kept as it arrives.
        const std::string plain = Bytes(30000, seed++);
        const std::string variant = Bytes(20000, seed++);
        ASSERT_TRUE(server.Publish("primary", c.name, plain));
        ASSERT_TRUE(server.Publish("primary", std::string(c.name) + ".comp", variant));
        const size_t before = server.Requests().size();

        EXPECT_EQ(Fetch(c.name), 0);
        EXPECT_THAT(Served(before), ElementsAreArray(c.served));
        EXPECT_TRUE(SameBytes(ReadBytes(Local(c.name)), c.getsVariant ? variant : plain));
    }
    EXPECT_EQ(g_bUseSecondary, 0);
}

TEST_F(FetchFileTest, MissingVariantMovesTheProcessToTheSecondaryForGood) {
    const std::string fromSecondary = Bytes(50000, 1);
    ASSERT_TRUE(server.Publish("primary", "a.pack", Bytes(50000, 2)));
    ASSERT_TRUE(server.Publish("secondary", "a.pack", fromSecondary));
    ASSERT_TRUE(server.Publish("primary", "b.bin", Bytes(1000, 3)));
    ASSERT_TRUE(server.Publish("secondary", "b.bin", Bytes(1000, 4)));
    ASSERT_TRUE(server.Publish("secondary", "c.exe", Bytes(1000, 5)));

    EXPECT_EQ(Fetch("a.pack"), 0);
    EXPECT_EQ(g_bUseSecondary, 1);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("a.pack")), fromSecondary));
    // The secondary is asked with the secondary URL: the plain file, no variant.
    EXPECT_THAT(Served(), ElementsAre("primary /g/a.pack.comp 404", "secondary /g/a.pack 200"));

    // Later files go straight to the secondary; a variant attempt there asks for the plain file.
    EXPECT_EQ(Fetch("b.bin"), 0);
    EXPECT_EQ(Fetch("c.exe"), 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("b.bin")), Bytes(1000, 4)));
    EXPECT_TRUE(SameBytes(ReadBytes(Local("c.exe")), Bytes(1000, 5)));
    EXPECT_THAT(Served(2), ElementsAre("secondary /g/b.bin 200", "secondary /g/c.exe 200"));

    // The status text always names the primary URL.
    EXPECT_THAT(recorder.Statuses(),
                ElementsAre("otwieranie " + PrimaryUrl("a.pack.comp"), "otwieranie " + PrimaryUrl("a.pack.comp"),
                            "otwieranie " + PrimaryUrl("b.bin"), "otwieranie " + PrimaryUrl("c.exe.comp")));
}

TEST_F(FetchFileTest, BadAnswerFromThePrimarySwitchesToTheSecondary) {
    const struct {
        const char* rule;
        const char* served;
    } cases[] = {
        {R"({"path": "/g/f.bin", "server": "primary", "mode": "404"})", "primary /g/f.bin 404"},
        {R"({"path": "/g/f.bin", "server": "primary", "mode": "status", "status": 500})", "primary /g/f.bin 500"},
        // A response without a length counts as a failed query.
        {R"({"path": "/g/f.bin", "server": "primary", "mode": "no-length"})", "primary /g/f.bin 200"},
    };
    ASSERT_TRUE(server.Publish("primary", "f.bin", Bytes(40000, 1)));
    ASSERT_TRUE(server.Publish("secondary", "f.bin", Bytes(40000, 2)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        g_bUseSecondary = 0;
        ASSERT_TRUE(server.SetRule(c.rule));
        const size_t before = server.Requests().size();

        EXPECT_EQ(Fetch("f.bin"), 0);
        EXPECT_EQ(g_bUseSecondary, 1);
        EXPECT_TRUE(SameBytes(ReadBytes(Local("f.bin")), Bytes(40000, 2)));
        EXPECT_THAT(Served(before), ElementsAre(c.served, "secondary /g/f.bin 200"));
        ::DeleteFileA(Local("f.bin").c_str());
    }
}

TEST_F(FetchFileTest, BadAnswerFromTheSecondaryFailsAndKeepsThePreviousFile) {
    const struct {
        const char* name;
        std::vector<std::string> served;
    } cases[] = {
        {"gone.bin", {"secondary /g/gone.bin 404"}},
        // The variant attempt and the plain attempt both ask the secondary for the plain file.
        {"gone.pack", {"secondary /g/gone.pack 404", "secondary /g/gone.pack 404"}},
    };
    g_bUseSecondary = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server.Publish("primary", c.name, "on the primary only"));
        ASSERT_TRUE(WriteBytes(Local(c.name), "previous"));
        const size_t before = server.Requests().size();

        EXPECT_EQ(Fetch(c.name), -3);
        EXPECT_EQ(g_bUseSecondary, 1);
        EXPECT_TRUE(SameBytes(ReadBytes(Local(c.name)), "previous"));
        EXPECT_THAT(Served(before), ElementsAreArray(c.served));
    }
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("gone.bin", "gone.pack"));
    EXPECT_TRUE(recorder.Reports(WM_STARTER_FILE_DONE).empty());
}

// ---- Unreachable servers -----------------------------------------------------------------------

TEST_F(FetchFileTest, UnreachablePrimaryFallsOverToTheSecondary) {
    const struct {
        const char* state;
        DWORD atLeastMs, atMostMs;
    } cases[] = {
        {"down", 0, 4000},  // refused at once
        // Accepts nothing: the 5 s connect time-out must hold although WinINet under Wine
        // ignores it (it would wait over two minutes).
        {"blackhole", 4500, 15000},
    };
    ASSERT_TRUE(server.Publish("secondary", "first.bin", Bytes(30000, 1)));
    ASSERT_TRUE(server.Publish("secondary", "second.bin", Bytes(30000, 2)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        g_bUseSecondary = 0;
        ASSERT_TRUE(server.SetState("primary", c.state));
        const size_t before = server.Requests().size();

        const DWORD start = ::GetTickCount();
        EXPECT_EQ(Fetch("first.bin"), 0);
        EXPECT_GE(Elapsed(start), c.atLeastMs);
        EXPECT_LE(Elapsed(start), c.atMostMs);
        EXPECT_EQ(g_bUseSecondary, 1);
        EXPECT_TRUE(SameBytes(ReadBytes(Local("first.bin")), Bytes(30000, 1)));

        // Every later file goes to the secondary at once, undisturbed by the abandoned attempt.
        const DWORD second = ::GetTickCount();
        EXPECT_EQ(Fetch("second.bin"), 0);
        EXPECT_LE(Elapsed(second), 4000u);
        EXPECT_TRUE(SameBytes(ReadBytes(Local("second.bin")), Bytes(30000, 2)));
        EXPECT_THAT(Served(before), ElementsAre("secondary /g/first.bin 200", "secondary /g/second.bin 200"));
    }
}

TEST_F(FetchFileTest, WithoutSecondaryAFailedOpenFailsAtOnceAndKeepsThePrimary) {
    ASSERT_TRUE(server.SetState("primary", "down"));
    ASSERT_TRUE(WriteBytes(Local("f.bin"), "previous"));
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(Fetch("f.bin", false), -3);
    EXPECT_LE(Elapsed(start), 4000u);
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("f.bin")), "previous"));
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("f.bin"));
    EXPECT_THAT(recorder.Statuses(), ElementsAre("otwieranie " + PrimaryUrl("f.bin")));
}

TEST_F(FetchFileTest, WithoutSecondaryABadAnswerFailsWithoutSwitching) {
    ASSERT_TRUE(server.Publish("secondary", "f.bin", "unused"));
    EXPECT_EQ(Fetch("f.bin", false), -3);
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_THAT(Served(), ElementsAre("primary /g/f.bin 404"));
    EXPECT_TRUE(ListFolder(local.Path()).empty());
}

TEST_F(FetchFileTest, WithoutSecondaryTheConnectTimeOutIsThirtySeconds) {
    ASSERT_TRUE(server.SetState("primary", "blackhole"));
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(Fetch("f.bin", false), -3);
    EXPECT_GE(Elapsed(start), 29000u);
    EXPECT_LE(Elapsed(start), 45000u);
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_TRUE(ListFolder(local.Path()).empty());
}

TEST_F(FetchFileTest, SlowAnswerAfterConnectingIsNoConnectTimeOut) {
    ASSERT_TRUE(server.Publish("primary", "slow.bin", Bytes(5000, 1)));
    ASSERT_TRUE(server.SetRule(R"({"path": "/g/slow.bin", "mode": "stall", "before_ms": 6500})"));
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(Fetch("slow.bin"), 0);
    EXPECT_GE(Elapsed(start), 6400u);
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("slow.bin")), Bytes(5000, 1)));
    EXPECT_THAT(Served(), ElementsAre("primary /g/slow.bin 200"));
}

// ---- Transfers that break off ------------------------------------------------------------------

TEST_F(FetchFileTest, ShortBodyFailsAndLeavesThePreviousFileAlone) {
    const struct {
        const char* name;
        const char* previous;  // nullptr: no earlier file
    } cases[] = {{"kept.bin", "previous content"}, {"new.bin", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server.Publish("primary", c.name, Bytes(100000, 1)));
        ASSERT_TRUE(server.SetRule(std::string(R"({"mode": "short", "bytes": 30000, "path": "/g/)") + c.name + "\"}"));
        if (c.previous) {
            ASSERT_TRUE(WriteBytes(Local(c.name), c.previous));
        }
        const size_t before = server.Requests().size();

        EXPECT_EQ(Fetch(c.name), -3);
        // No server switch for a short body.
        EXPECT_EQ(g_bUseSecondary, 0);
        const std::vector<ServedRequest> served = server.Requests();
        ASSERT_EQ(served.size(), before + 1);
        EXPECT_EQ(served.back().bytes, 30000u);
        if (c.previous) {
            EXPECT_TRUE(SameBytes(ReadBytes(Local(c.name)), c.previous));
        }
    }
    // Neither the cut-short transfer nor a new file remains.
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("kept.bin"));
    EXPECT_TRUE(recorder.Reports(WM_STARTER_FILE_DONE).empty());
}

TEST_F(FetchFileTest, ResetOnceRestartsTheFetchAfterAPause) {
    const std::string content = Bytes(200000, 1);
    ASSERT_TRUE(server.Publish("primary", "r.bin", content));
    ASSERT_TRUE(server.SetRule(R"({"path": "/g/r.bin", "mode": "reset", "after": 60000, "times": 1})"));
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(Fetch("r.bin"), 0);
    EXPECT_GE(Elapsed(start), FETCH_RESET_PAUSE_MS);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("r.bin")), content));
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_THAT(Served(), ElementsAre("primary /g/r.bin 200", "primary /g/r.bin 200"));
    EXPECT_EQ(server.Requests().front().mode, "reset");
    // The restart is a whole new attempt: its own status report and a progress count from 0.
    EXPECT_EQ(recorder.Statuses().size(), 2u);
    EXPECT_EQ(recorder.Reports(WM_STARTER_PROGRESS).back().progress.done, content.size());
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("r.bin"));
}

TEST_F(FetchFileTest, ResetEveryTimeGivesUpAfterTheBoundedRestarts) {
    ASSERT_TRUE(server.Publish("primary", "r.bin", Bytes(100000, 1)));
    ASSERT_TRUE(server.Publish("secondary", "r.bin", Bytes(100000, 2)));
    ASSERT_TRUE(server.SetRule(R"({"path": "/g/r.bin", "server": "primary", "mode": "reset", "after": 20000})"));
    ASSERT_TRUE(WriteBytes(Local("r.bin"), "previous"));
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(Fetch("r.bin"), -3);
    EXPECT_LE(Elapsed(start), 40000u);
    // The first attempt and each restart, all on the same server.
    const std::vector<std::string> served = Served();
    EXPECT_EQ(served.size(), static_cast<size_t>(1 + FETCH_MAX_RESET_RESTARTS));
    for (const std::string& line : served) EXPECT_EQ(line, "primary /g/r.bin 200");
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("r.bin")), "previous"));
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("r.bin"));
}

// ---- Gzip bodies -------------------------------------------------------------------------------

TEST_F(FetchFileTest, GzipBodiesAreReplacedByTheirContent) {
    const std::string content = Bytes(300000, 7);
    const struct {
        const char* name;   // what is fetched
        std::string body;   // what the server sends for it (".comp" for .exe/.pack names)
        int result;
        std::string local;  // the local file afterwards ("previous" was there before)
    } cases[] = {
        {"plain.bin", Gzip(content), 0, content},
        {"game.exe", Gzip(content), 0, content},
        {"bad-crc.bin", WithBadCrc(Gzip(content)), -1, "previous"},
        {"one-byte.bin", std::string("\x1F", 1), 0, std::string("\x1F", 1)},
        {"almost.bin", std::string("\x1F\x8C rest"), 0, std::string("\x1F\x8C rest")},
        {"empty.bin", std::string(), 0, std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string published = HasCompressedVariant(c.name) ? std::string(c.name) + ".comp" : c.name;
        ASSERT_TRUE(server.Publish("primary", published, c.body));
        ASSERT_TRUE(WriteBytes(Local(c.name), "previous"));

        EXPECT_EQ(Fetch(c.name), c.result);
        EXPECT_TRUE(SameBytes(ReadBytes(Local(c.name)), c.local));
    }
    EXPECT_EQ(g_bUseSecondary, 0);
    // No transfer file and no ".d" file is left, after success or failure.
    std::vector<std::string> names;
    for (const auto& c : cases) names.push_back(c.name);
    std::sort(names.begin(), names.end());
    EXPECT_THAT(ListFolder(local.Path()), ElementsAreArray(names));
}

// ---- Reports -----------------------------------------------------------------------------------

TEST_F(FetchFileTest, ReportsStatusThenProgressPerChunkThenTheFinishedFile) {
    // Several MiB, no multiple of the read size: hundreds of chunks and a short last one.
    const std::string content = Bytes(3 * 1024 * 1024 + 4321, 3);
    ASSERT_TRUE(server.Publish("primary", "sub/dir/file.bin", content));
    EXPECT_EQ(Fetch("sub/dir/file.bin", true, 7), 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("sub/dir/file.bin")), content));

    const std::vector<Report> reports = recorder.Reports();
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front().message, WM_STARTER_STATUS);
    EXPECT_EQ(reports.front().text, "otwieranie " + PrimaryUrl("sub/dir/file.bin"));
    EXPECT_EQ(reports.back().message, WM_STARTER_FILE_DONE);
    EXPECT_EQ(reports.back().text, "file.bin");
    EXPECT_EQ(reports.back().param, 7);

    const std::vector<Report> progress = recorder.Reports(WM_STARTER_PROGRESS);
    ASSERT_EQ(progress.size(), reports.size() - 2);
    EXPECT_EQ(progress.front().progress.done, 0u);
    EXPECT_EQ(progress.back().progress.done, content.size());
    // At least one report per 10240-byte read.
    EXPECT_GE(progress.size(), 1 + (content.size() + FETCH_CHUNK_BYTES - 1) / FETCH_CHUNK_BYTES);
    for (size_t i = 0; i < progress.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(progress[i].progress.total, content.size());
        EXPECT_STREQ(progress[i].progress.name, "file.bin");
        EXPECT_EQ(progress[i].progress.tag, 7);
        if (i > 0) {
            EXPECT_GT(progress[i].progress.done, progress[i - 1].progress.done);
            EXPECT_LE(progress[i].progress.done - progress[i - 1].progress.done, FETCH_CHUNK_BYTES);
        }
    }
}

TEST_F(FetchFileTest, WithoutAProgressWindowTheFetchRunsAllTheSame) {
    ASSERT_TRUE(server.Publish("primary", "quiet.bin", Bytes(30000, 1)));
    CWnd* const window = GetApp()->m_pMainWnd;
    GetApp()->m_pMainWnd = nullptr;
    const int result = Fetch("quiet.bin");
    GetApp()->m_pMainWnd = window;
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("quiet.bin")), Bytes(30000, 1)));
    EXPECT_TRUE(recorder.Reports().empty());
}

// ---- Local failures ----------------------------------------------------------------------------

TEST_F(FetchFileTest, LocalFailuresLeaveNothingBehind) {
    const struct {
        const char* what;
        const char* name;
        int result;
        bool asksServer;
    } cases[] = {
        {"target is a folder", "folder.bin", -1, true},
        {"transfer name taken by a folder", "taken.bin", -1, false},
        {"target in use without shared delete", "locked.bin", -1, true},
        {"a file stands where a folder must be", "blocker/f.bin", -5, false},
        {"disk full while writing", "full.bin", -1, true},
    };
    for (const auto& c : cases) server.Publish("primary", c.name, Bytes(50000, 1));
    ASSERT_TRUE(::CreateDirectoryA(Local("folder.bin").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA(Local("taken.bin.part").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(Local("locked.bin"), "previous"));
    HANDLE locked = ::CreateFileA(Local("locked.bin").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteBytes(Local("blocker"), "a file"));
    ASSERT_TRUE(update_test::LinkToDeviceFull(Local("full.bin.part")));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = server.Requests().size();
        EXPECT_EQ(Fetch(c.name), c.result);
        EXPECT_EQ(server.Requests().size(), before + (c.asksServer ? 1 : 0));
    }
    ::CloseHandle(locked);
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("locked.bin")), "previous"));
    EXPECT_TRUE(update_test::IsFolder(Local("folder.bin")));
    // Only what the test made itself remains: the folder in the transfer's way, and the link to
    // the full device, which Wine cannot delete.
    EXPECT_THAT(ListFolder(local.Path()),
                ElementsAre("blocker", "folder.bin", "full.bin.part", "locked.bin", "taken.bin.part"));
    EXPECT_TRUE(recorder.Reports(WM_STARTER_FILE_DONE).empty());
}

}  // namespace
