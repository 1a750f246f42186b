#include "update/gzip.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>  // _commit: FlushFileBuffers on the file's own handle
#else
#include <unistd.h>
#endif

#include "platform/unique_resource.h"

// inflateInit2 hands zlib this build's version and z_stream size, which zlib insists on. The
// calls here are those of the zlib 1.2.3 interface, whose stream is the same 56 bytes on 32-bit
// Windows; any zlib from 1.2.3 on will do.
static_assert(sizeof(void*) != 4 || sizeof(z_stream) == 56, "z_stream differs from the 1.2.3 layout");

bool StartsLikeGzip(const void* bytes, std::size_t size) {
    const auto* head = static_cast<const unsigned char*>(bytes);
    return size >= 2 && head[0] == 0x1F && head[1] == 0x8B;
}

namespace {

constexpr std::size_t kInputChunk = 32768;
constexpr std::size_t kOutputChunk = 131072;

// Process-wide so that a large download costs no allocation; hence one call at a time.
unsigned char g_input[kInputChunk];
unsigned char g_output[kOutputChunk];

// Window bits 15, plus 32: zlib tells a gzip header from a zlib header itself.
constexpr int kWindowBitsAutoHeader = 15 + 32;

// zlib checks a gzip member's trailer (CRC-32 of the data, then its length) before it reports
// the end of the stream, and names a mismatch with these texts, unchanged since zlib 1.2.0.
bool IsTrailerMismatch(const z_stream& stream) {
    return stream.msg != nullptr && (std::strcmp(stream.msg, "incorrect data check") == 0 ||
                                     std::strcmp(stream.msg, "incorrect length check") == 0);
}

class Inflation {
public:
    explicit Inflation(z_stream& stream) : m_stream(stream) {}
    Inflation(const Inflation&) = delete;
    Inflation& operator=(const Inflation&) = delete;
    ~Inflation() { inflateEnd(&m_stream); }

private:
    z_stream& m_stream;
};

bool WriteAll(std::FILE* target, std::size_t size) { return std::fwrite(g_output, 1, size, target) == size; }

int Inflate(std::FILE* source, std::FILE* target, InflatedBytesObserver* observer) {
    // The observer sees every piece before it is written, so a stop leaves nothing past it.
    const auto emit = [&](std::size_t size) {
        if (observer && size > 0 && !observer->Take(g_output, size)) return kGunzipStoppedByObserver;
        return WriteAll(target, size) ? 0 : -2;
    };
    std::size_t got = std::fread(g_input, 1, kInputChunk, source);
    if (got == 0) return -1;
    // The automatic header detection would take zlib data as well; only gzip is ours to unpack.
    if (!StartsLikeGzip(g_input, got)) return -5;

    z_stream stream{};
    stream.next_in = g_input;
    stream.avail_in = static_cast<uInt>(got);
    if (inflateInit2(&stream, kWindowBitsAutoHeader) != Z_OK) return -10;
    const Inflation inflation(stream);
    stream.next_out = g_output;
    stream.avail_out = kOutputChunk;

    // The trailer is trusted to zlib rather than read from the last four-plus-four bytes of the
    // file: whatever follows the member (padding, a second member) would stand there instead,
    // and a trailer split across two reads would go unchecked.
    for (;;) {
        const int status = inflate(&stream, Z_SYNC_FLUSH);
        if (status == Z_STREAM_END) return emit(kOutputChunk - stream.avail_out);
        if (status == Z_DATA_ERROR && IsTrailerMismatch(stream)) return -11;
        if (status != Z_OK) return -9;

        // Both can run out in the same call; serving only one would leave the next call no room to
        // make progress.
        bool served = false;
        if (stream.avail_out == 0) {
            if (const int emitted = emit(kOutputChunk)) return emitted;
            stream.next_out = g_output;
            stream.avail_out = kOutputChunk;
            served = true;
        }
        if (stream.avail_in == 0) {
            got = std::fread(g_input, 1, kInputChunk, source);
            if (got == 0) return -1;
            stream.next_in = g_input;
            stream.avail_in = static_cast<uInt>(got);
            served = true;
        }
        if (!served) return -9;
    }
}

}  // namespace

namespace {

bool FlushToDisk(std::FILE* file) {
    if (std::fflush(file) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

int Gunzip(const std::string& source, const std::string& target, InflatedBytesObserver* observer, bool toDisk) {
    UniqueFile in(std::fopen(source.c_str(), "rb"));
    if (!in) return -1;
    UniqueFile out(std::fopen(target.c_str(), "wb"));
    if (!out) return -2;

    int result = Inflate(in.get(), out.get(), observer);
    if (result == 0 && toDisk && !FlushToDisk(out.get())) result = -2;
    // Buffered output reaches the file in fclose, so its failure is a failed write.
    if (std::fclose(out.release()) != 0 && result == 0) result = -2;
    // Half an output must not be mistaken for the file by whoever looks next.
    if (result != 0) std::remove(target.c_str());
    return result;
}

}  // namespace

int GunzipFile(const std::string& source, const std::string& target, bool toDisk) {
    return Gunzip(source, target, nullptr, toDisk);
}

int GunzipFile(const std::string& source, const std::string& target, InflatedBytesObserver& observer, bool toDisk) {
    return Gunzip(source, target, &observer, toDisk);
}
