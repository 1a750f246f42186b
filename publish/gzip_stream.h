// Deterministic gzip: the same input bytes always give the same output bytes, so republishing
// an unchanged file rewrites nothing and two publishers of one tree agree byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "publish/byte_sink.h"

// Compression level of every gzip file the publisher writes: the variants are written once and
// downloaded by every player, so the smallest output is worth the time.
inline constexpr int kGzipLevel = 9;

// One gzip member with a fixed header (no name, no comment, modification time 0, OS byte 255
// "unknown"), raw deflate at `level`, then the CRC-32 and the length modulo 2^32. Not copyable.
class CGzipWriter {
public:
    CGzipWriter(CByteSink& out, int level = kGzipLevel);
    ~CGzipWriter();
    CGzipWriter(const CGzipWriter&) = delete;
    CGzipWriter& operator=(const CGzipWriter&) = delete;

    // False when zlib fails or the sink refuses bytes; later calls then fail too.
    bool Write(const void* data, std::size_t size);
    // Flushes the deflate stream and writes the trailer; call once.
    bool Finish();
    // Bytes handed to the sink so far (the whole member after Finish).
    std::uint64_t OutputSize() const { return m_outputSize; }

private:
    bool Deflate(const void* data, std::size_t size, int flush);
    bool Emit(const void* data, std::size_t size);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    CByteSink& m_out;
    std::uint32_t m_crc = 0;
    std::uint32_t m_length = 0;
    std::uint64_t m_outputSize = 0;
    bool m_failed = false;
};
