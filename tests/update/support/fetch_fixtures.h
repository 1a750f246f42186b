// Shared fixtures of the fetcher tests: the mirrors' host names, deterministic file bodies and
// gzip files made of them.
#pragma once

#include <cstddef>
#include <string>

#include <zlib.h>

namespace update_test {

// Not the deployment's names: the host headers must come from the configuration.
inline constexpr char kPrimaryHost[] = "mirror-a.tarmelo.test";
inline constexpr char kSecondaryHost[] = "mirror-b.tarmelo.test";

// Deterministic bytes that do not start like a gzip file.
inline std::string Bytes(size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    if (!bytes.empty() && bytes[0] == '\x1F') bytes[0] = 'x';
    return bytes;
}

// data as a gzip file (one deflate stream with a gzip header and trailer); empty on failure.
inline std::string Gzip(const std::string& data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

}  // namespace update_test
