// FetchFile under Wine with the real WinINet against the loopback test server: which requests it
// makes, what ends up in the local file, what it reports, and how it fails.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/app.h"
#include "report/progress_window.h"
#include "report/report_messages.h"
#include "tests/update/support/fetch_fixtures.h"
#include "tests/update/support/report_recorder.h"
#include "tests/update/support/retry_limit.h"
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
        GetFetchLimits() = FetchLimits();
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

// ---- The test server itself ------------------------------------------------------------------

// A mistyped rule must fail the test that sets it, not turn a fault into a normal answer.
TEST_F(FetchFileTest, TheTestServerRefusesRulesItDoesNotKnow) {
    const struct {
        const char* rule;
        bool accepted;
    } cases[] = {
        {R"({"path": "/g/f.bin", "mode": "reset", "after": 100})", true},
        {R"({"path": "/g/f.bin", "mode": "rest", "after": 100})", false},
        {R"({"path": "/g/f.bin", "mode": "reset", "aftr": 100})", false},
        {R"({"path": "/g/f.bin", "mode": "short", "after": 100})", false},
        {R"({"path": "/g/f.bin", "range": "ignore"})", true},
        {R"({"path": "/g/f.bin", "range": "ignored"})", false},
    };
    for (const auto& c : cases) EXPECT_EQ(server.SetRule(c.rule), c.accepted) << c.rule;
}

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

// A server that sends a short body every time, answering every request for the rest with the
// same short 200: each answer is taken from its start and gets no further, so after the bounded
// restarts the fetch fails on the same server, leaving the previous file.
TEST_F(FetchFileTest, ShortBodyEveryTimeFailsAfterTheBoundedRestarts) {
    const struct {
        const char* name;
        const char* previous;  // nullptr: no earlier file
    } cases[] = {{"kept.bin", "previous content"}, {"new.bin", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server.Publish("primary", c.name, Bytes(100000, 1)));
        ASSERT_TRUE(server.SetRule(std::string(R"({"mode": "short", "bytes": 30000, "range": "ignore", "path": "/g/)") +
                                   c.name + "\"}"));
        if (c.previous) {
            ASSERT_TRUE(WriteBytes(Local(c.name), c.previous));
        }
        const size_t before = server.Requests().size();

        EXPECT_EQ(Fetch(c.name), -3);
        // No server switch for a short body.
        EXPECT_EQ(g_bUseSecondary, 0);
        const std::vector<ServedRequest> served = server.Requests();
        // The first answer, the one restart that got further than nothing, and the restarts that
        // got no further.
        ASSERT_EQ(served.size(), before + 2 + kFetchMaxResetRestarts);
        for (size_t i = before; i < served.size(); ++i) {
            EXPECT_EQ(served[i].bytes, 30000u);
            EXPECT_EQ(served[i].status, 200);
            EXPECT_EQ(served[i].range, i == before ? "-" : "bytes=30000-");
        }
        if (c.previous) {
            EXPECT_TRUE(SameBytes(ReadBytes(Local(c.name)), c.previous));
        }
    }
    // Neither the cut-short transfer nor a new file remains.
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("kept.bin"));
    EXPECT_TRUE(recorder.Reports(WM_STARTER_FILE_DONE).empty());
}

TEST_F(FetchFileTest, ResetOnceResumesWithTheRestAfterAPause) {
    const std::string content = Bytes(200000, 1);
    ASSERT_TRUE(server.Publish("primary", "r.bin", content));
    ASSERT_TRUE(server.SetRule(R"({"path": "/g/r.bin", "mode": "reset", "after": 60000, "times": 1})"));
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(Fetch("r.bin"), 0);
    EXPECT_GE(Elapsed(start), kFetchResetPauseMs);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("r.bin")), content));
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_THAT(Served(), ElementsAre("primary /g/r.bin 200", "primary /g/r.bin 206"));
    const std::vector<ServedRequest> served = server.Requests();
    EXPECT_EQ(served.front().mode, "reset");
    EXPECT_EQ(served.front().range, "-");
    // The rest only: asked from the bytes the first answer left (under Wine the bytes of a read
    // that meets the reset are lost, so perhaps fewer than were sent).
    const unsigned long long from = std::strtoull(served.back().range.c_str() + 6, nullptr, 10);
    EXPECT_EQ(served.back().range, "bytes=" + std::to_string(from) + "-");
    EXPECT_GT(from, 0u);
    EXPECT_LE(from, 60000u);
    EXPECT_EQ(served.back().bytes, content.size() - from);
    // Each request has its status report; the bar goes on from what was kept.
    EXPECT_EQ(recorder.Statuses().size(), 2u);
    const std::vector<Report> progress = recorder.Reports(WM_STARTER_PROGRESS);
    bool continued = false;
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i].progress.done, progress[i - 1].progress.done) << i;
        continued = continued || progress[i].progress.done == from;
    }
    EXPECT_TRUE(continued);
    EXPECT_EQ(progress.back().progress.done, content.size());
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("r.bin"));
}

// A line that breaks every 8 MiB: each answer brings 8 MiB more, so the file completes and the
// server sends it about once.
TEST_F(FetchFileTest, ResetEveryEightMebibytesCompletesSendingTheFileAboutOnce) {
    const std::string content = Bytes(64u << 20, 3);
    ASSERT_TRUE(server.Publish("primary", "big.bin", content));
    ASSERT_TRUE(server.Publish("secondary", "big.bin", Bytes(100, 4)));
    ASSERT_TRUE(server.SetRule(R"({"path": "/g/big.bin", "mode": "reset", "after": 8388608})"));
    EXPECT_EQ(Fetch("big.bin"), 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("big.bin")), content));
    EXPECT_EQ(g_bUseSecondary, 0);
    const std::vector<ServedRequest> served = server.Requests();
    ASSERT_GE(served.size(), 8u);
    unsigned long long sent = 0;
    for (size_t i = 0; i < served.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(served[i].server, "primary");
        EXPECT_EQ(served[i].status, i == 0 ? 200 : 206);
        EXPECT_EQ(served[i].range == "-", i == 0);
        sent += served[i].bytes;
    }
    printf("[fetch] 64 MiB reset every 8 MiB: %u requests, %llu bytes sent\n", static_cast<unsigned>(served.size()),
           sent);
    EXPECT_LT(sent, content.size() * 12 / 10);
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("big.bin"));
}

TEST_F(FetchFileTest, AnswersThatDoNotContinueTheFileStartItFromZero) {
    const struct {
        const char* what;
        const char* rule;   // for the primary's first answers
        bool alwaysWhole;   // afterwards too, the whole file to every request
        std::vector<std::string> served;
        std::vector<std::string> ranges;  // "-": asked without a range; "from": the rest
    } cases[] = {
        // Ignores the range: its whole file is taken from the start, in the same answer.
        {"200 to a range", R"("range": "ignore", "times": 2)", true, {"200", "200", "200"}, {"-", "from", "from"}},
        // The head says another start or total: nothing of it is appended; asked again from zero.
        {"206 with another start", R"("range": "other-start", "times": 2)", false, {"200", "206", "200"},
         {"-", "from", "-"}},
        {"206 with another total", R"("range": "other-total", "times": 2)", false, {"200", "206", "200"},
         {"-", "from", "-"}},
    };
    unsigned seed = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("z") + std::to_string(seed) + ".bin";
        const std::string content = Bytes(300000, seed++);
        ASSERT_TRUE(server.Publish("primary", name, content));
        ASSERT_TRUE(server.SetRule(R"({"path": "/g/)" + name + R"(", "server": "primary", "mode": "reset", "after": 60000, )" +
                                   c.rule + "}"));
        if (c.alwaysWhole) {
            ASSERT_TRUE(server.SetRule(R"({"path": "/g/)" + name + R"(", "range": "ignore"})"));
        }
        const size_t before = server.Requests().size();
        EXPECT_EQ(Fetch(name), 0);
        EXPECT_TRUE(SameBytes(ReadBytes(Local(name)), content));
        // The log lists answers as they ended, and a left answer ends when the server notices:
        // compared without their order.
        std::vector<std::string> expected, actual;
        for (size_t i = 0; i < c.served.size(); ++i) expected.push_back(c.served[i] + " " + c.ranges[i]);
        const std::vector<ServedRequest> served = server.Requests();
        for (size_t i = before; i < served.size(); ++i) {
            actual.push_back(std::to_string(served[i].status) + " " +
                             (served[i].range.rfind("bytes=", 0) == 0 ? "from" : served[i].range));
        }
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, expected);
    }
    EXPECT_EQ(g_bUseSecondary, 0);
}

TEST_F(FetchFileTest, ResetBeforeAnyByteRestartsWithoutARange) {
    const std::string content = Bytes(100000, 5);
    ASSERT_TRUE(server.Publish("primary", "r.bin", content));
    ASSERT_TRUE(server.SetRule(R"({"path": "/g/r.bin", "mode": "reset", "after": 0, "times": 1})"));
    EXPECT_EQ(Fetch("r.bin"), 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("r.bin")), content));
    const std::vector<ServedRequest> served = server.Requests();
    ASSERT_EQ(served.size(), 2u);
    EXPECT_EQ(served[0].bytes, 0u);
    EXPECT_EQ(served[1].range, "-");
    EXPECT_EQ(served[1].status, 200);
    EXPECT_EQ(g_bUseSecondary, 0);
}

// A server whose every answer breaks off after 20000 bytes and that ignores ranges: the file
// never gets further, so the fetch gives up after the bounded restarts, on the same server.
TEST_F(FetchFileTest, ResetEveryTimeGivesUpAfterTheBoundedRestarts) {
    ASSERT_TRUE(server.Publish("primary", "r.bin", Bytes(100000, 1)));
    ASSERT_TRUE(server.Publish("secondary", "r.bin", Bytes(100000, 2)));
    ASSERT_TRUE(server.SetRule(
        R"({"path": "/g/r.bin", "server": "primary", "mode": "reset", "after": 20000, "range": "ignore"})"));
    ASSERT_TRUE(WriteBytes(Local("r.bin"), "previous"));
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(Fetch("r.bin"), -3);
    EXPECT_LE(Elapsed(start), 40000u);
    // The first attempt, the restart that got further than nothing, and each restart that got no
    // further, all on the same server.
    const std::vector<std::string> served = Served();
    EXPECT_EQ(served.size(), static_cast<size_t>(2 + kFetchMaxResetRestarts));
    for (const std::string& line : served) EXPECT_EQ(line, "primary /g/r.bin 200");
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("r.bin")), "previous"));
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("r.bin"));
}

// ---- The web cache -----------------------------------------------------------------------------

// Files of the web cache (and of its subfolders) whose content is `content`.
int CopiesIn(const std::string& folder, const std::string& content, int depth = 0) {
    int copies = 0;
    WIN32_FIND_DATAA entry;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (depth < 8) copies += CopiesIn(path, content, depth + 1);
        } else if (entry.nFileSizeLow == content.size() && ReadBytes(path) == content) {
            ++copies;
        }
    } while (::FindNextFileA(find, &entry));
    ::FindClose(find);
    return copies;
}

// A 2 GiB pack must not also land in the user's web cache: WinINet is told not to write there
// (Wine, like Windows, keeps a copy of every download otherwise).
TEST_F(FetchFileTest, DownloadsStayOutOfTheWebCache) {
    const std::string content = Bytes(300000, 31);
    ASSERT_TRUE(server.Publish("primary", "cached.bin", content));
    EXPECT_EQ(Fetch("cached.bin"), 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("cached.bin")), content));
    char cache[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathA(nullptr, CSIDL_INTERNET_CACHE, nullptr, 0, cache)));
    EXPECT_EQ(CopiesIn(cache, content), 0) << cache;
}

// ---- Pauses ------------------------------------------------------------------------------------

// A body that stops before its last 64 KiB (as a scanner holds back the end of a download while
// it scans) and then goes on: the fetch waits, reading again after each receive time-out, and
// completes; a pause past the limit ends it with -3 on the same server. The limits are shortened
// (2 s receive time-out for 4 s, 8 s pause for 120 s) so the test runs in seconds: it shows that
// WinINet reads on after its own time-outs and that the engine's limit holds against it. What
// Wine cannot show: Windows' WinINet reports a time-out as 12002 rather than 10060 (both are
// failed reads here), and the product's 15 s and 120 s, pinned by the native rules tests.
TEST_F(FetchFileTest, ABodyThatPausesCompletesWithinThePauseLimit) {
    FetchLimits& limits = GetFetchLimits();
    limits.receiveTimeoutMs = 2000;
    limits.maxPauseMs = 8000;
    const std::string content = Bytes(1 << 20, 6);
    const struct {
        const char* name;
        unsigned pauseMs;
        int result;
    } cases[] = {{"within.bin", 5000, 0}, {"past.bin", 12000, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server.Publish("primary", c.name, content));
        ASSERT_TRUE(server.SetRule(std::string(R"({"mode": "stall", "after": )") +
                                   std::to_string(content.size() - 65536) + R"(, "ms": )" +
                                   std::to_string(c.pauseMs) + R"(, "server": "primary", "path": "/g/)" + c.name +
                                   "\"}"));
        const DWORD start = ::GetTickCount();
        EXPECT_EQ(Fetch(c.name), c.result);
        const DWORD took = Elapsed(start);
        printf("[fetch] pause of %u ms before the last 64 KiB -> %lu ms\n", c.pauseMs, static_cast<unsigned long>(took));
        if (c.result == 0) {
            EXPECT_GE(took, c.pauseMs - 200);
            EXPECT_TRUE(SameBytes(ReadBytes(Local(c.name)), content));
        } else {
            EXPECT_GE(took, limits.maxPauseMs - 500);
            EXPECT_LE(took, c.pauseMs);
        }
    }
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("within.bin"));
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
    EXPECT_GE(progress.size(), 1 + (content.size() + kFetchChunkBytes - 1) / kFetchChunkBytes);
    for (size_t i = 0; i < progress.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(progress[i].progress.total, content.size());
        EXPECT_STREQ(progress[i].progress.name, "file.bin");
        EXPECT_EQ(progress[i].progress.tag, 7);
        if (i > 0) {
            EXPECT_GT(progress[i].progress.done, progress[i - 1].progress.done);
            EXPECT_LE(progress[i].progress.done - progress[i - 1].progress.done, kFetchChunkBytes);
        }
    }
}

TEST_F(FetchFileTest, WithoutAProgressWindowTheFetchRunsAllTheSame) {
    ASSERT_TRUE(server.Publish("primary", "quiet.bin", Bytes(30000, 1)));
    const HWND window = GetProgressWindow();
    SetProgressWindow(nullptr);
    const int result = Fetch("quiet.bin");
    SetProgressWindow(window);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("quiet.bin")), Bytes(30000, 1)));
    EXPECT_TRUE(recorder.Reports().empty());
}

// ---- Local failures ----------------------------------------------------------------------------

TEST_F(FetchFileTest, LocalFailuresLeaveNothingBehind) {
    // The locked target stays locked longer than the retries wait.
    const update_test::ScopedRetryLimit limit(200);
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
