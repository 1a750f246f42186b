// GunzipFile with the static zlib of the Windows build, under the Windows C runtime, whose text
// mode would turn "\n" into "\r\n" and stop reading at 0x1A.
#include <zlib.h>

#include <gtest/gtest.h>

#include <string>

#include "support/state_files_scratch.h"
#include "update/gzip.h"

using namespace state_files_test;

namespace {

std::string Gzip(const std::string& data) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(GunzipFile, RestoresBinaryDataExactlyWithTheWindowsRuntime) {
    std::string data;
    for (int i = 0; i < 400000; ++i) data += static_cast<char>(i % 7 == 0 ? '\n' : i % 11 == 0 ? '\x1A' : i * 13 % 256);
    data += "\r\n\r\n";
    ScratchFolder scratch;
    const std::string source = scratch.path() + "a.pack";
    const std::string target = source + ".d";

    WriteBytes(source, Gzip(data) + "trailing bytes");
    EXPECT_EQ(GunzipFile(source, target), 0);
    EXPECT_EQ(ReadBytes(target), data);

    std::string bad = Gzip(data);
    bad[bad.size() - 7] ^= 0x10;
    WriteBytes(source, bad);
    EXPECT_EQ(GunzipFile(source, target), -11);
    EXPECT_FALSE(Exists(target));
}

}  // namespace
