// FetchFile under Wine against answers a careless mirror or an attacker on the path can send:
// absurd or missing lengths, bodies longer than announced, chunked and HTTP/1.0 answers,
// redirects, a trickle, a stalled transfer and a gzip bomb. For each: the result code, a bounded
// time, bounded memory, nothing written outside the game folder, no transfer file left behind,
// and the previous file untouched on failure.
//
// Redirects: FetchFile does not follow them. A 3xx answer is "not 200" like any other, so the
// normal fallback applies (the secondary for good, or -3 once there). Following a redirect over
// plain HTTP would let whoever answers for a mirror send the game to any host; the other mirror
// is reached through the fallback anyway, with its own Host header.
#include <windows.h>
#include <zlib.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/report_messages.h"
#include "tests/update/support/fetch_fixtures.h"
#include "tests/update/support/process_memory.h"
#include "tests/update/support/report_recorder.h"
#include "tests/update/support/test_server.h"
#include "update/fetcher.h"
#include "update/fetcher_rules.h"

using ::testing::ElementsAre;
using update_test::Bytes;
using update_test::kPrimaryHost;
using update_test::kSecondaryHost;
using update_test::ListFolder;
using update_test::ReadBytes;
using update_test::ServedRequest;
using update_test::WriteBytes;

namespace {

// A gzip file of `zeros` zero bytes, made without holding them: about a thousandth of the size.
std::string GzipOfZeros(unsigned long long zeros) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    static const std::vector<unsigned char> block(1 << 20);
    std::string out;
    std::vector<unsigned char> buffer(1 << 16);
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        const unsigned long long take = zeros < block.size() ? zeros : block.size();
        stream.next_in = const_cast<Bytef*>(block.data());
        stream.avail_in = static_cast<uInt>(take);
        zeros -= take;
        const int flush = zeros == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            result = deflate(&stream, flush);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size() << " were expected"
                                         << (actual.size() < 64 ? ": \"" + actual + "\"" : std::string());
}

DWORD Elapsed(DWORD since) { return ::GetTickCount() - since; }

// What the local file holds after the fetch.
enum class Ends {
    Previous,
    PrimaryFile,
    SecondaryFile,
    // Either -3 with the previous file, or 0 with the first 1000 bytes of the primary's file (what
    // a "Content-Length: 1000" announces); which one varies from run to run under Wine.
    PreviousOrAnnounced,
};

class HostileServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_bUseSecondary = 0;
        GetFetchLimits() = FetchLimits();
        ASSERT_TRUE(server.Started()) << server.StartError();
        ASSERT_TRUE(recorder.Ready());
        GetUpdateServers() = {server.BaseUrl("primary"), server.BaseUrl("secondary"), kPrimaryHost, kSecondaryHost};
    }

    // The game folder is a folder below the scratch folder, so that a write beside it shows.
    std::string Game() const { return local / "game"; }
    std::string Local(const std::string& name) const { return Game() + "\\" + name; }

    int Fetch(const std::string& name, bool withSecondary = true) {
        return FetchFile(Local(name), server.BaseUrl("primary") + name,
                         withSecondary ? server.BaseUrl("secondary") + name : std::string(), -1, 0);
    }

    // "server path status" of the requests from `from` on.
    std::vector<std::string> Served(size_t from = 0) const {
        std::vector<std::string> lines;
        const std::vector<ServedRequest> requests = server.Requests();
        for (size_t i = from; i < requests.size(); ++i) {
            lines.push_back(requests[i].server + " " + requests[i].path + " " + std::to_string(requests[i].status));
        }
        return lines;
    }

    // A rule as JSON for one path: `server` empty for every server.
    static std::string Rule(const std::string& path, const std::string& server, const std::string& fields) {
        std::string json = "{\"path\": \"/g/" + path + "\"";
        if (!server.empty()) json += ", \"server\": \"" + server + "\"";
        return json + ", " + fields + "}";
    }

    update_test::TestServer server{kPrimaryHost, kSecondaryHost, true};
    update_test::ScratchFolder local;
    update_test::ReportRecorder recorder;
};

// ---- The table ---------------------------------------------------------------------------------

struct HostileCase {
    const char* what;
    std::string rule;  // the rule's fields; "location" may name "{secondary}" or "{stranger}"
    // Only the primary answers this way; the secondary serves its own file.
    int result;
    bool switches;  // g_bUseSecondary afterwards
    Ends ends;
    // Both mirrors answer this way.
    int resultBoth;
    Ends endsBoth;
};

std::vector<HostileCase> HostileCases() {
    return {
        {"Content-Length of 4 GiB", R"("mode": "length", "length": "4294967296")", 0, true, Ends::SecondaryFile, -3,
         Ends::Previous},
        // WinINet turns these into a number all the same ("-5" wraps, "abc" is 0); the body then
        // differs from that length, which is a broken transfer: -3 on the same server, no switch.
        {"negative Content-Length", R"("mode": "length", "length": "-5")", -3, false, Ends::Previous, -3,
         Ends::Previous},
        {"Content-Length not a number", R"("mode": "length", "length": "abc")", -3, false, Ends::Previous, -3,
         Ends::Previous},
        // The rest of the body is past the end HTTP gives it: the announced bytes are the file
        // as far as FetchFile can know (only a size or checksum from elsewhere could tell).
        {"Content-Length 1000, 30000 bytes sent", R"("mode": "length", "length": "1000")", -3, false,
         Ends::PreviousOrAnnounced, -3, Ends::PreviousOrAnnounced},
        {"body longer than its Content-Length", R"("mode": "long", "extra": 5000)", 0, false, Ends::PrimaryFile, 0,
         Ends::PrimaryFile},
        {"chunked transfer encoding", R"("mode": "chunked")", 0, true, Ends::SecondaryFile, -3, Ends::Previous},
        // WinINet decodes the chunks and ignores the length; the bytes counted must equal it.
        {"chunked with the right Content-Length too", R"("mode": "chunked", "length": "30000")", 0, false,
         Ends::PrimaryFile, 0, Ends::PrimaryFile},
        {"chunked with a smaller Content-Length", R"("mode": "chunked", "length": "1000")", -3, false,
         Ends::Previous, -3, Ends::Previous},
        {"HTTP/1.0 without a length", R"("mode": "http10")", 0, true, Ends::SecondaryFile, -3, Ends::Previous},
        {"301 to the other mirror", R"("mode": "redirect", "status": 301, "location": "{secondary}")", 0, true,
         Ends::SecondaryFile, -3, Ends::Previous},
        {"302 to the other mirror", R"("mode": "redirect", "status": 302, "location": "{secondary}")", 0, true,
         Ends::SecondaryFile, -3, Ends::Previous},
        {"301 to a host that is no mirror", R"("mode": "redirect", "status": 301, "location": "{stranger}")", 0,
         true, Ends::SecondaryFile, -3, Ends::Previous},
        {"302 to a host that is no mirror", R"("mode": "redirect", "status": 302, "location": "{stranger}")", 0,
         true, Ends::SecondaryFile, -3, Ends::Previous},
    };
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(HostileServerTest, EveryHostileAnswerEndsCleanlyAndInBoundedTime) {
    const std::vector<HostileCase> cases = HostileCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const HostileCase& c = cases[i];
        for (const bool both : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (both ? " (both mirrors)" : " (primary only)"));
            g_bUseSecondary = 0;
            const std::string name = "f" + std::to_string(i) + (both ? "b" : "p") + ".bin";
            const std::string primaryFile = Bytes(30000, 2 * i + 1);
            const std::string secondaryFile = Bytes(30000, 2 * i + 2);
            ASSERT_TRUE(server.Publish("primary", name, primaryFile));
            ASSERT_TRUE(server.Publish("secondary", name, secondaryFile));
            ASSERT_TRUE(server.Publish("stranger", name, "planted by a stranger"));
            ASSERT_TRUE(WriteBytes(Local(name), "previous"));
            std::string rule = Replace(c.rule, "{secondary}", server.BaseUrl("secondary") + name);
            rule = Replace(rule, "{stranger}", server.BaseUrl("stranger") + name);
            ASSERT_TRUE(server.SetRule(Rule(name, both ? "" : "primary", rule)));

            const DWORD start = ::GetTickCount();
            const int result = Fetch(name);
            const DWORD took = Elapsed(start);
            const int expected = both ? c.resultBoth : c.result;
            const Ends ends = both ? c.endsBoth : c.ends;
            const std::string now = ReadBytes(Local(name));
            if (ends == Ends::PreviousOrAnnounced && result == 0) {
                EXPECT_TRUE(SameBytes(now, primaryFile.substr(0, 1000)));
            } else {
                EXPECT_EQ(result, expected);
                EXPECT_TRUE(SameBytes(now, ends == Ends::Previous || ends == Ends::PreviousOrAnnounced
                                               ? std::string("previous")
                                           : ends == Ends::PrimaryFile ? primaryFile
                                                                       : secondaryFile));
            }
            EXPECT_LE(took, 20000u);
            if (!both && !(ends == Ends::PreviousOrAnnounced)) {
                EXPECT_EQ(g_bUseSecondary, c.switches ? 1 : 0);
            }
            if (ends == Ends::PreviousOrAnnounced) {
                EXPECT_EQ(g_bUseSecondary, 0);
            }
            printf("[hostile] %-40s %-14s -> %d in %lu ms, switched %d, ends %s\n", c.what,
                   both ? "both mirrors" : "primary only", result, static_cast<unsigned long>(took), g_bUseSecondary,
                   now == "previous" ? "previous" : now == primaryFile ? "primary file" : now == secondaryFile ? "secondary file"
                   : now.size() == 1000 ? "first 1000 bytes" : "other");
        }
    }
    // Nothing written outside the game folder, and no transfer file left in it.
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("game"));
    for (const std::string& name : ListFolder(Game())) {
        EXPECT_EQ(name.find('.'), name.rfind('.')) << name;  // "fNp.bin" only: no ".part", no ".d"
    }
    // The stranger a redirect points at is never asked.
    for (const ServedRequest& request : server.Requests()) {
        EXPECT_NE(request.server, "stranger") << request.path << " (Host " << request.host << ")";
    }
}

}  // namespace

namespace {

// The extra bytes after a body stay unread on the connection; the next fetch from the same
// mirror must not take them for its answer.
TEST_F(HostileServerTest, ExtraBytesAfterABodyDoNotSpoilTheNextFetch) {
    ASSERT_TRUE(server.Publish("primary", "long.bin", Bytes(30000, 1)));
    ASSERT_TRUE(server.Publish("primary", "next.bin", Bytes(30000, 2)));
    ASSERT_TRUE(server.Publish("secondary", "next.bin", Bytes(30000, 3)));
    ASSERT_TRUE(server.SetRule(Rule("long.bin", "primary", R"("mode": "long", "extra": 5000)")));
    EXPECT_EQ(Fetch("long.bin"), 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("long.bin")), Bytes(30000, 1)));
    EXPECT_EQ(Fetch("next.bin"), 0);
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("next.bin")), Bytes(30000, 2)));
    EXPECT_THAT(ListFolder(Game()), ElementsAre("long.bin", "next.bin"));
}

// A server that stops sending mid-body: the receive time-out fails the reads, which are retried
// while a body may pause; then the fetch ends with -3 on the same server (a broken transfer, not
// a bad answer). The limits are shortened (3 s receive time-out, 9 s pause) so the test shows the
// rule without waiting two minutes; the product's values are pinned by the native rules tests.
TEST_F(HostileServerTest, StalledTransferEndsWhenThePauseRunsOut) {
    FetchLimits& limits = GetFetchLimits();
    limits.receiveTimeoutMs = 3000;
    limits.maxPauseMs = 9000;
    ASSERT_TRUE(server.Publish("primary", "stalled.bin", Bytes(100000, 1)));
    ASSERT_TRUE(server.Publish("secondary", "stalled.bin", Bytes(100000, 2)));
    ASSERT_TRUE(server.SetRule(Rule("stalled.bin", "primary", R"("mode": "stall", "after": 20000, "ms": 600000)")));
    ASSERT_TRUE(WriteBytes(Local("stalled.bin"), "previous"));
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(Fetch("stalled.bin"), -3);
    const DWORD took = Elapsed(start);
    printf("[hostile] stalled after 20000 bytes -> in %lu ms\n", static_cast<unsigned long>(took));
    EXPECT_GE(took, limits.maxPauseMs - 500);
    EXPECT_LE(took, limits.maxPauseMs + limits.receiveTimeoutMs + 5000);
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("stalled.bin")), "previous"));
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("game"));
    EXPECT_THAT(ListFolder(Game()), ElementsAre("stalled.bin"));
}

// One byte per second: bytes keep coming, so no read times out; the pace rule ends the fetch
// after one window as a broken transfer on the same server. The file is far longer than the
// time the test waits, and no progress report may come before a whole chunk is there.
TEST_F(HostileServerTest, TrickleOfOneBytePerSecondEnds) {
    ASSERT_TRUE(server.Publish("primary", "trickle.bin", Bytes(3600, 1)));
    ASSERT_TRUE(server.Publish("secondary", "trickle.bin", Bytes(3600, 2)));
    ASSERT_TRUE(server.SetRule(Rule("trickle.bin", "primary", R"("mode": "trickle", "interval_ms": 1000)")));
    ASSERT_TRUE(WriteBytes(Local("trickle.bin"), "previous"));
    const DWORD start = ::GetTickCount();
    const int result = Fetch("trickle.bin");
    const DWORD took = Elapsed(start);
    printf("[hostile] trickle -> %d in %lu ms, %u progress reports\n", result, static_cast<unsigned long>(took),
           static_cast<unsigned>(recorder.Reports(WM_STARTER_PROGRESS).size()));
    EXPECT_EQ(result, -3);
    EXPECT_GE(took, kFetchPaceWindowMs - 500);
    EXPECT_LE(took, kFetchPaceWindowMs + 10000);
    // The report of the answer's length only: no chunk was complete.
    EXPECT_EQ(recorder.Reports(WM_STARTER_PROGRESS).size(), 1u);
    EXPECT_EQ(g_bUseSecondary, 0);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("trickle.bin")), "previous"));
    EXPECT_THAT(ListFolder(Game()), ElementsAre("trickle.bin"));
}

// A gzip body that inflates to 1 GiB while the disk is full (the inflated file's name is a link
// to /dev/full, where every write fails): the fetch fails with -1 at the first failed write,
// leaves no partial file, keeps the previous one, and holds no more than a little memory.
TEST_F(HostileServerTest, GzipBombOnAFullDiskFailsCleanly) {
    const std::string bomb = GzipOfZeros(1ull << 30);
    ASSERT_GT(bomb.size(), 100000u);
    ASSERT_LT(bomb.size(), 4u << 20);
    ASSERT_TRUE(server.Publish("primary", "bomb.bin", bomb));
    // The ".comp" variant of a pack is the bomb; the plain pack is fine.
    ASSERT_TRUE(server.Publish("primary", "bomb.pack.comp", bomb));
    ASSERT_TRUE(server.Publish("primary", "bomb.pack", Bytes(30000, 5)));
    ASSERT_TRUE(WriteBytes(Local("bomb.bin"), "previous"));
    ASSERT_TRUE(WriteBytes(Local("bomb.pack"), "previous"));
    ASSERT_TRUE(update_test::LinkToDeviceFull(Local("bomb.bin.d")));
    ASSERT_TRUE(update_test::LinkToDeviceFull(Local("bomb.pack.d")));
    const unsigned long long peakBefore = update_test::PeakMemoryInUse();

    DWORD start = ::GetTickCount();
    EXPECT_EQ(Fetch("bomb.bin"), -1);
    EXPECT_LE(Elapsed(start), 20000u);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("bomb.bin")), "previous"));

    // The variant fails; the plain file is fetched instead.
    start = ::GetTickCount();
    EXPECT_EQ(Fetch("bomb.pack"), 0);
    EXPECT_LE(Elapsed(start), 20000u);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("bomb.pack")), Bytes(30000, 5)));
    EXPECT_THAT(Served(), ElementsAre("primary /g/bomb.bin 200", "primary /g/bomb.pack.comp 200",
                                      "primary /g/bomb.pack 200"));

    const unsigned long long peakAfter = update_test::PeakMemoryInUse();
    printf("[hostile] gzip bomb: peak memory in use %llu -> %llu\n", peakBefore, peakAfter);
    ASSERT_NE(peakAfter, 0u);
    EXPECT_LE(peakAfter - peakBefore, 32ull << 20);
    EXPECT_EQ(g_bUseSecondary, 0);
    // Only the links the test made remain beside the files: no ".part", no partial ".d" content.
    EXPECT_THAT(ListFolder(local.Path()), ElementsAre("game"));
    EXPECT_THAT(ListFolder(Game()), ElementsAre("bomb.bin", "bomb.bin.d", "bomb.pack", "bomb.pack.d"));
}

}  // namespace


namespace {

// A server that accepts the request and never sends the answer's head: the receive time-out
// fails the open, which is a failed request: the secondary for good.
TEST_F(HostileServerTest, SilentAnswerFallsOverAfterTheReceiveTimeOut) {
    ASSERT_TRUE(server.Publish("primary", "silent.bin", Bytes(30000, 1)));
    ASSERT_TRUE(server.Publish("secondary", "silent.bin", Bytes(30000, 2)));
    ASSERT_TRUE(server.SetRule(Rule("silent.bin", "primary", R"("mode": "stall", "before_ms": 600000)")));
    ASSERT_TRUE(WriteBytes(Local("silent.bin"), "previous"));
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(Fetch("silent.bin"), 0);
    const DWORD took = Elapsed(start);
    printf("[hostile] silent head -> in %lu ms\n", static_cast<unsigned long>(took));
    EXPECT_GE(took, kFetchReceiveTimeoutMs - 500);
    EXPECT_LE(took, 30000u);
    EXPECT_EQ(g_bUseSecondary, 1);
    EXPECT_TRUE(SameBytes(ReadBytes(Local("silent.bin")), Bytes(30000, 2)));
    EXPECT_THAT(ListFolder(Game()), ElementsAre("silent.bin"));
}

}  // namespace
