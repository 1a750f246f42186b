// GunzipFile with the static zlib of the Windows build, under the Windows C runtime, whose text
// mode would turn "\n" into "\r\n" and stop reading at 0x1A.

#include <gtest/gtest.h>

#include <string>

#include "support/state_files_scratch.h"
#include "tests/update/support/fetch_fixtures.h"
#include "update/gzip.h"

using namespace state_files_test;
using update_test::Gzip;

namespace {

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
