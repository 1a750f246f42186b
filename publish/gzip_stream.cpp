#include "publish/gzip_stream.h"

#include <zlib.h>

struct CGzipWriter::Stream {
    z_stream z{};
    bool initialised = false;
    unsigned char buffer[64 * 1024];
};

CGzipWriter::CGzipWriter(CByteSink& out, int level) : m_stream(new Stream), m_out(out) {
    // Window bits -15: raw deflate, because zlib's own gzip header would carry the OS it was built
    // on; ours is written below and never varies.
    m_stream->initialised = deflateInit2(&m_stream->z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    m_failed = !m_stream->initialised;
    m_crc = static_cast<std::uint32_t>(crc32(0, Z_NULL, 0));
    const unsigned char extraFlags = level == 9 ? 2 : level == 1 ? 4 : 0;
    const unsigned char header[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, extraFlags, 0xFF};
    if (!m_failed) Emit(header, sizeof header);
}

CGzipWriter::~CGzipWriter() {
    if (m_stream->initialised) deflateEnd(&m_stream->z);
}

bool CGzipWriter::Emit(const void* data, std::size_t size) {
    if (!m_failed && !m_out.Write(data, size)) m_failed = true;
    m_outputSize += size;
    return !m_failed;
}

bool CGzipWriter::Deflate(const void* data, std::size_t size, int flush) {
    z_stream& z = m_stream->z;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z.avail_in = static_cast<uInt>(size);
    do {
        z.next_out = m_stream->buffer;
        z.avail_out = sizeof m_stream->buffer;
        const int result = deflate(&z, flush);
        if (result == Z_STREAM_ERROR) {
            m_failed = true;
            return false;
        }
        if (!Emit(m_stream->buffer, sizeof m_stream->buffer - z.avail_out)) return false;
        if (flush == Z_FINISH && result == Z_STREAM_END) return true;
        // A full output buffer may leave more to come; with Z_FINISH only Z_STREAM_END ends it.
    } while (z.avail_out == 0 || flush == Z_FINISH);
    return true;
}

bool CGzipWriter::Write(const void* data, std::size_t size) {
    if (m_failed) return false;
    // zlib counts in uInt; a file's bytes arrive in buffers far below that, but stay safe.
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const std::size_t piece = size > (1u << 30) ? (1u << 30) : size;
        m_crc = static_cast<std::uint32_t>(crc32(m_crc, bytes, static_cast<uInt>(piece)));
        m_length += static_cast<std::uint32_t>(piece);
        if (!Deflate(bytes, piece, Z_NO_FLUSH)) return false;
        bytes += piece;
        size -= piece;
    }
    return true;
}

bool CGzipWriter::Finish() {
    if (m_failed || !Deflate(nullptr, 0, Z_FINISH)) return false;
    unsigned char trailer[8];
    for (int i = 0; i < 4; ++i) {
        trailer[i] = static_cast<unsigned char>(m_crc >> (8 * i));
        trailer[4 + i] = static_cast<unsigned char>(m_length >> (8 * i));
    }
    return Emit(trailer, sizeof trailer);
}
