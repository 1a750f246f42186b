#include "update/gzip.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "support/state_files_scratch.h"

using state_files_test::Exists;
using state_files_test::ReadBytes;
using state_files_test::ScratchFolder;
using state_files_test::WriteBytes;

namespace {

// Compresses with zlib's own writer: window bits 15 + 16 asks for a gzip wrapper, 15 alone
// for a zlib one. With a header name the member carries FNAME, FEXTRA, FCOMMENT and FHCRC.
std::string Compress(const std::string& data, int windowBits, const char* headerName = nullptr, int level = 6) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    gz_header header{};
    std::string extra = "XY\x02\x00hi";
    std::string comment = "komentarz";
    if (headerName) {
        header.name = reinterpret_cast<Bytef*>(const_cast<char*>(headerName));
        header.extra = reinterpret_cast<Bytef*>(extra.data());
        header.extra_len = static_cast<uInt>(extra.size());
        header.comment = reinterpret_cast<Bytef*>(comment.data());
        header.hcrc = 1;
        EXPECT_EQ(deflateSetHeader(&stream, &header), Z_OK);
    }
    std::string out(deflateBound(&stream, data.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string Gzip(const std::string& data) { return Compress(data, 15 + 16); }

// Text-like data that compresses, and noise that does not.
std::string Text(std::size_t size) {
    std::string data;
    for (std::size_t line = 0; data.size() < size; ++line)
        data += "file: " + std::to_string(line) + " data/plik_" + std::to_string(line * 7919 % 1000) + ".bin\n";
    data.resize(size);
    return data;
}

std::string Noise(std::size_t size, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(random());
    return data;
}

class GunzipFileTest : public ::testing::Test {
protected:
    // Writes the source, runs GunzipFile into a target that holds stale bytes.
    int Gunzip(const std::string& sourceBytes) {
        WriteBytes(source(), sourceBytes);
        WriteBytes(target(), "stale");
        return GunzipFile(source(), target());
    }
    std::string source() const { return m_folder.path() + "a.pack"; }
    std::string target() const { return m_folder.path() + "a.pack.d"; }

    ScratchFolder m_folder;
};

TEST_F(GunzipFileTest, RestoresTheOriginalBytes) {
    struct Case {
        const char* what;
        std::string data;
    };
    const Case cases[] = {
        {"empty content", ""},
        {"one byte", "x"},
        {"small text", Text(1000)},
        {"exactly one output buffer", Text(131072)},
        {"several output buffers", Text(3 * 131072 + 17)},
        {"input spanning many reads", Noise(300000)},
        {"binary with zero bytes", std::string(70000, '\0') + Noise(5000, 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Gunzip(Gzip(c.data)), 0) << c.what;
        EXPECT_EQ(ReadBytes(target()), c.data) << c.what;
    }
}

TEST_F(GunzipFileTest, AcceptsOptionalHeaderFieldsAndAnyLevel) {
    const std::string data = Text(200000);
    EXPECT_EQ(Gunzip(Compress(data, 31, "plik.bin")), 0);
    EXPECT_EQ(ReadBytes(target()), data);
    for (int level : {0, 1, 9}) {
        EXPECT_EQ(Gunzip(Compress(data, 31, nullptr, level)), 0) << "level " << level;
        EXPECT_EQ(ReadBytes(target()), data) << "level " << level;
    }
}

TEST_F(GunzipFileTest, IgnoresWhatFollowsTheFirstMember) {
    // Trailing bytes used to stand where the trailer was looked for; they must not matter, nor
    // where they fall relative to the 32768-byte reads.
    const std::string data = Text(5000);
    const std::string member = Gzip(data);
    const std::string followers[] = {
        std::string(3, '\0'),
        "garbage after the member",
        std::string(100000, '\xAB'),
        Gzip("second member"),
        std::string(32768 - member.size() % 32768 + 4, 'p'),  // trailer and followers in different reads
    };
    for (const std::string& after : followers) {
        EXPECT_EQ(Gunzip(member + after), 0) << after.size() << " bytes after";
        EXPECT_EQ(ReadBytes(target()), data);
    }
}

TEST_F(GunzipFileTest, RefusesWhatIsNotGzip) {
    const std::string data = Text(2000);
    const std::string cases[] = {
        data,                 // plain file
        Compress(data, 15),   // zlib wrapper: inflation would take it, but it is not gzip
        Compress(data, -15),  // raw deflate
        "\x1F",               // half a signature
        "\x1F\x8C rest",
        "\x8B\x1F rest",
    };
    for (const std::string& bytes : cases) EXPECT_EQ(Gunzip(bytes), -5) << bytes.substr(0, 8);
}

TEST_F(GunzipFileTest, ATrailerThatDoesNotMatchIsACheckFailure) {
    const std::string good = Gzip(Text(40000));
    const std::size_t crcAt = good.size() - 8;
    const std::size_t lengthAt = good.size() - 4;
    for (std::size_t at : {crcAt, crcAt + 3, lengthAt, lengthAt + 3}) {
        std::string bad = good;
        bad[at] ^= 0x01;
        EXPECT_EQ(Gunzip(bad), -11) << "byte " << at;
        EXPECT_FALSE(Exists(target())) << "byte " << at;
    }
}

TEST_F(GunzipFileTest, ATrailerSplitAcrossTwoReadsIsStillChecked) {
    // Three bytes past the first 32768-byte read: the last read holds only part of the trailer.
    const std::size_t wanted = 32768 + 3;
    const std::size_t overhead = Gzip(Noise(wanted)).size() - wanted;  // noise is stored as is
    std::string member = Gzip(Noise(wanted - overhead));
    ASSERT_EQ(member.size(), wanted);
    EXPECT_EQ(Gunzip(member), 0);
    member[member.size() - 6] ^= 0x40;  // in the CRC-32, which lies in the first read
    EXPECT_EQ(Gunzip(member), -11);
}

TEST_F(GunzipFileTest, CutShortOrCorruptInputFailsAndLeavesNoTarget) {
    const std::string data = Noise(100000);
    const std::string good = Gzip(data);
    struct Case {
        const char* what;
        std::string bytes;
        int expected;
    };
    std::string corrupt = good;
    corrupt[10] = '\xFF';  // first deflate block: reserved block type
    std::string badHeader = good;
    badHeader[2] = 7;  // compression method other than deflate
    const Case cases[] = {
        {"empty file", "", -1},
        {"signature only", good.substr(0, 2), -1},
        {"header only", good.substr(0, 10), -1},
        {"cut in the data", good.substr(0, good.size() / 2), -1},
        {"cut at a read boundary", good.substr(0, 32768), -1},
        {"trailer missing", good.substr(0, good.size() - 8), -1},
        {"trailer cut", good.substr(0, good.size() - 3), -1},
        {"corrupt deflate data", corrupt, -9},
        {"unknown method", badHeader, -9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Gunzip(c.bytes), c.expected) << c.what;
        EXPECT_FALSE(Exists(target())) << c.what;
    }
}

TEST_F(GunzipFileTest, MissingSourceOrUnwritableTarget) {
    EXPECT_EQ(GunzipFile(m_folder.path() + "missing.gz", target()), -1);
    WriteBytes(source(), Gzip("x"));
    EXPECT_EQ(GunzipFile(source(), m_folder.path() + "no-such-folder/a.d"), -2);
    EXPECT_EQ(ReadBytes(source()), Gzip("x"));
}

TEST_F(GunzipFileTest, CraftedInputsGiveAResultCodeAndNeverAWrongFile) {
    const std::string data = Text(20000) + Noise(3000, 3);
    const std::string seeds[] = {Gzip(data), Compress(data, 31, "n.bin", 9)};
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = seeds[round % 2];
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 3) {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                    bytes[at] ^= static_cast<char>(1 << (random() % 8));
                    break;
                case 2:
                    bytes.resize(std::max<std::size_t>(at, 1));
                    break;
            }
        }
        const int result = Gunzip(bytes);
        ASSERT_TRUE(result == 0 || result == -1 || result == -5 || result == -9 || result == -11)
            << "round " << round << " result " << result;
        // Success only with the data intact (the edit hit a field the data does not depend on).
        if (result == 0)
            ASSERT_EQ(ReadBytes(target()), data) << "round " << round;
        else
            ASSERT_FALSE(Exists(target())) << "round " << round;
    }
}

}  // namespace

namespace {

// Counts what it is shown and refuses everything past a limit, as the signed-size check does.
class LimitObserver : public InflatedBytesObserver {
public:
    explicit LimitObserver(std::size_t limit) : m_limit(limit) {}
    bool Take(const void*, std::size_t size) override {
        ++m_calls;
        if (size > m_limit - m_seen) return false;
        m_seen += size;
        return true;
    }
    std::size_t m_limit, m_seen = 0, m_calls = 0;
};

// A signed file names its size: a body that inflates past it (a gzip bomb) is stopped at the
// first output buffer that would pass it, so neither memory nor the disk sees the rest.
TEST_F(GunzipFileTest, AnObserverSeesEveryByteAndStopsTheInflation) {
    const std::string data = Text(3 * 131072 + 17);
    LimitObserver exact(data.size());
    WriteBytes(source(), Gzip(data));
    EXPECT_EQ(GunzipFile(source(), target(), exact), 0);
    EXPECT_EQ(exact.m_seen, data.size());
    EXPECT_EQ(ReadBytes(target()), data);

    // 64 MiB of zeros in about 64 KiB: refused after the first buffer, well before the end.
    const std::string bomb = Gzip(std::string(64u << 20, '\0'));
    ASSERT_LT(bomb.size(), 200000u);
    LimitObserver small(1000);
    WriteBytes(source(), bomb);
    WriteBytes(target(), "stale");
    EXPECT_EQ(GunzipFile(source(), target(), small), -12);
    EXPECT_EQ(small.m_calls, 1u);
    EXPECT_EQ(small.m_seen, 0u);
    EXPECT_FALSE(Exists(target()));
}

}  // namespace
