// GunzipFile on a file holding the input. A success must give what zlib inflates from the first
// gzip member in memory; a failure must leave no target file.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "update/gzip.h"

namespace {

// The first gzip member of data inflated in memory; false when it does not end properly.
bool InflateFirstMember(const std::uint8_t* data, std::size_t size, std::string& out) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    unsigned char chunk[65536];
    int status;
    do {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(reinterpret_cast<char*>(chunk), sizeof chunk - stream.avail_out);
    } while (status == Z_OK && out.size() < (256u << 20));
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string source = fuzz::ScratchFolder() + "file.comp";
    static const std::string target = fuzz::ScratchFolder() + "file";
    fuzz::WriteFile(source, data, size);
    std::remove(target.c_str());

    const int result = GunzipFile(source, target);
    FUZZ_CHECK(result == 0 || result == -1 || result == -5 || result == -9 || result == -10 || result == -11);
    std::string written;
    const bool exists = fuzz::ReadFile(target, written);
    if (result != 0) {
        FUZZ_CHECK(!exists);
        if (size == 0) FUZZ_CHECK(result == -1);
        return 0;
    }
    FUZZ_CHECK(exists);
    FUZZ_CHECK(size >= 2 && data[0] == 0x1F && data[1] == 0x8B);
    std::string expected;
    FUZZ_CHECK(InflateFirstMember(data, size, expected));
    FUZZ_CHECK(written == expected);
    return 0;
}
