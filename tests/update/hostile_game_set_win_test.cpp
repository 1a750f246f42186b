// A whole pass (UpdateGameSet under Wine, real fetches from the loopback test server) over input
// of a size no mirror should publish and no disk should hold: a manifest of ten million lines, a
// manifest line of 64 MiB, a history of 1 GiB of lines too long to hold. For each: the right result, bounded
// time, bounded memory, and nothing false recorded in the history (written in text mode, so with
// CR LF line ends).
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/report_channel.h"
#include "tests/update/support/fetch_fixtures.h"
#include "tests/update/support/process_memory.h"
#include "tests/update/support/test_server.h"
#include "update/fetcher.h"
#include "update/game_set.h"

using ::testing::ElementsAre;
using update_test::kPrimaryHost;
using update_test::kSecondaryHost;
using update_test::IsFile;
using update_test::ReadBytes;

namespace {

// Memory a pass may take on top of what the test process held before it.
constexpr unsigned long long kMemoryBound = 32ull << 20;

// Writes a file piece by piece: `next` appends the next piece to its text and returns false once
// there is nothing more. False when the file could not be written.
bool WritePieces(const std::string& path, const std::function<bool(std::string&)>& next) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::string piece;
    bool more = true;
    bool written = true;
    while (more && written) {
        piece.clear();
        more = next(piece);
        written = std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
    }
    return std::fclose(file) == 0 && written;
}

// True when both files hold the same bytes, compared a megabyte at a time.
bool SameFiles(const std::string& one, const std::string& other) {
    FILE* a = std::fopen(one.c_str(), "rb");
    FILE* b = std::fopen(other.c_str(), "rb");
    bool same = a && b;
    std::vector<char> left(1 << 20), right(1 << 20);
    while (same) {
        const size_t got = std::fread(left.data(), 1, left.size(), a);
        same = std::fread(right.data(), 1, right.size(), b) == got && std::equal(left.begin(), left.begin() + got, right.begin());
        if (got == 0) break;
    }
    if (a) std::fclose(a);
    if (b) std::fclose(b);
    return same;
}

unsigned long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

class HugeInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_bUseSecondary = 0;
        ASSERT_TRUE(server.Started()) << server.StartError();
        GetUpdateServers() = {server.BaseUrl("primary"), server.BaseUrl("secondary"), kPrimaryHost, kSecondaryHost};
        ASSERT_TRUE(::CreateDirectoryA(Dest().c_str(), nullptr));
        for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
            ASSERT_TRUE(server.Publish("primary", name, std::string("content of ") + name));
        }
    }

    std::string Dest() const { return local / "game\\"; }

    // One pass over "top", timed and with the memory it took beyond what was held before.
    int Pass() {
        const unsigned long long before = update_test::PeakMemoryInUse();
        const DWORD start = ::GetTickCount();
        const int result = UpdateGameSet(Dest(), server.BaseUrl("primary"), server.BaseUrl("secondary"), "top", 0, 0,
                                         "lang_pl", "rudedav-e");
        took = ::GetTickCount() - start;
        const unsigned long long after = update_test::PeakMemoryInUse();
        grew = after - before;
        EXPECT_NE(after, 0u) << "the process's memory cannot be read";
        return result;
    }

    // The files the primary served, in order, without "/g/".
    std::vector<std::string> Served() const {
        std::vector<std::string> names;
        for (const update_test::ServedRequest& request : server.Requests()) names.push_back(request.path.substr(3));
        return names;
    }

    update_test::TestServer server{kPrimaryHost, kSecondaryHost};
    update_test::ScratchFolder local;
    DWORD took = 0;
    unsigned long long grew = 0;
};

// Ten million lines of every kind a pass skips or settles from memory, between a first and a
// last line that fetch: the pass must read to the end, fetch each file once, and hold no more
// than the lines it records.
TEST_F(HugeInputTest, ManifestOfTenMillionLines) {
    const char* const block[] = {
        "# block\n", "if ext defined lang_de\n", nullptr /* a file line nobody gets */, "endif\n",
        "if was processed file: 1 a.dat\n", "ena: 50\n", "endif\n", "file: 1 a.dat\n",
    };
    const long long kBlocks = 10000000 / 8;
    long long written = 0;
    ASSERT_TRUE(WritePieces(server.PublishedPath("primary", "top.cfg"), [&](std::string& piece) {
        if (written == 0) piece += "file: 1 a.dat\n";
        for (int i = 0; i < 4096 && written < kBlocks; ++i, ++written) {
            for (const char* line : block) {
                piece += line ? line : "file: 1 other/" + std::to_string(written) + ".dat\n";
            }
        }
        if (written < kBlocks) return true;
        piece += "file: 1 b.dat\n";
        return false;
    }));

    EXPECT_EQ(Pass(), 0);
    printf("[huge] %llu-byte manifest of 10000002 lines -> %lu ms, memory grew %llu bytes\n",
           FileSize(server.PublishedPath("primary", "top.cfg")), static_cast<unsigned long>(took), grew);
    EXPECT_THAT(Served(), ElementsAre("top.cfg", "a.dat", "b.dat"));
    EXPECT_EQ(ReadBytes(Dest() + "top.cfg.his"), "file: 1 a.dat\r\nfile: 1 b.dat\r\n");
    EXPECT_TRUE(SameFiles(Dest() + "top.cfg", server.PublishedPath("primary", "top.cfg")));
    EXPECT_EQ(ReadBytes(Dest() + "b.dat"), "content of b.dat");
    EXPECT_LE(grew, kMemoryBound);
    EXPECT_LE(took, 180000u);
}

// One line of 64 MiB: not held in memory, and the pass fails at that line (-102) with what came
// before it recorded and the manifest not taken as complete.
TEST_F(HugeInputTest, ManifestLineOf64MiB) {
    int pieces = 0;
    ASSERT_TRUE(WritePieces(server.PublishedPath("primary", "top.cfg"), [&](std::string& piece) {
        if (pieces == 0) piece += "file: 1 a.dat\nfile: 1 ";
        piece.append(1 << 20, 'x');
        if (++pieces < 64) return true;
        piece += ".dat\nfile: 1 b.dat\n";
        return false;
    }));
    ASSERT_TRUE(update_test::WriteBytes(Dest() + "top.cfg", "file: 1 a.dat\n"));

    EXPECT_EQ(Pass(), -102);
    printf("[huge] manifest line of 64 MiB -> %lu ms, memory grew %llu bytes\n", static_cast<unsigned long>(took), grew);
    EXPECT_THAT(Served(), ElementsAre("top.cfg", "a.dat"));
    EXPECT_EQ(ReadBytes(Dest() + "top.cfg.his"), "file: 1 a.dat\r\n");
    EXPECT_EQ(ReadBytes(Dest() + "top.cfg"), "file: 1 a.dat\n");
    EXPECT_LE(grew, kMemoryBound);
    EXPECT_LE(took, 60000u);
}

// A comment line and an unknown line of 32 MiB each: skipped like any such line, without being
// held; the pass goes on to the end.
TEST_F(HugeInputTest, SkippedLinesOf32MiB) {
    int pieces = 0;
    ASSERT_TRUE(WritePieces(server.PublishedPath("primary", "top.cfg"), [&](std::string& piece) {
        if (pieces == 0) piece += "file: 1 a.dat\n   # ";
        if (pieces == 32) piece += "\nnot a directive ";
        piece.append(1 << 20, 'x');
        if (++pieces < 64) return true;
        piece += "\nfile: 1 b.dat\n";
        return false;
    }));

    EXPECT_EQ(Pass(), 0);
    printf("[huge] skipped lines of 32 MiB -> %lu ms, memory grew %llu bytes\n", static_cast<unsigned long>(took), grew);
    EXPECT_THAT(Served(), ElementsAre("top.cfg", "a.dat", "b.dat"));
    EXPECT_EQ(ReadBytes(Dest() + "top.cfg.his"), "file: 1 a.dat\r\nfile: 1 b.dat\r\n");
    EXPECT_LE(grew, kMemoryBound);
    EXPECT_LE(took, 60000u);
}

// A history of 1 GiB that is not a history: lines of 3 MiB of random bytes (with no Ctrl-Z, which
// ends a text file early, and no "#" or zero byte, which would end a line's text), blank and
// comment lines between them, and three real lines, at the start and deep inside. The real lines
// count (their files are not fetched again) and are written back; the garbage lines cannot be
// held, so they cost neither memory nor time and do not survive the rewrite.
TEST_F(HugeInputTest, HistoryOfOneGibibyteOfGarbage) {
    ASSERT_TRUE(server.Publish("primary", "top.cfg", "file: 1 a.dat\nfile: 1 b.dat\nfile: 1 c.dat\n"));
    const int kPieces = 1026;
    int pieces = 0;
    unsigned state = 12345;
    ASSERT_TRUE(WritePieces(Dest() + "top.cfg.his", [&](std::string& piece) {
        if (pieces % 3 == 0) {
            if (pieces > 0) piece += "\n\n# between the lines\n";
            if (pieces == 0) piece += "file: 1 a.dat\n";
            if (pieces == 513) piece += "note: kept by hand\nfile: 1 c.dat\n";
        }
        const size_t from = piece.size();
        piece.resize(from + (1 << 20));
        for (size_t i = from; i < piece.size(); ++i) {
            state = state * 1103515245u + 12345u;
            const char byte = static_cast<char>(state >> 16);
            piece[i] = byte == '\x1A' || byte == '\n' || byte == '#' || byte == '\0' ? 'z' : byte;
        }
        return ++pieces < kPieces;
    }));
    ASSERT_GE(FileSize(Dest() + "top.cfg.his"), 1ull << 30);

    EXPECT_EQ(Pass(), 0);
    printf("[huge] history of 1 GiB of garbage -> %lu ms, memory grew %llu bytes\n", static_cast<unsigned long>(took),
           grew);
    EXPECT_THAT(Served(), ElementsAre("top.cfg", "b.dat"));
    EXPECT_EQ(ReadBytes(Dest() + "top.cfg.his"),
              "file: 1 a.dat\r\nnote: kept by hand\r\nfile: 1 c.dat\r\nfile: 1 b.dat\r\n");
    EXPECT_FALSE(IsFile(Dest() + "a.dat"));
    EXPECT_LE(grew, kMemoryBound);
    EXPECT_LE(took, 120000u);
}

}  // namespace
