// Decompression of files that arrive in gzip form.
#pragma once

#include <cstddef>
#include <string>

// True when the bytes begin with the gzip signature 1F 8B: the client unpacks every download
// that does, whatever it was asked for as, so the publisher judges files by the same rule.
bool StartsLikeGzip(const void* bytes, std::size_t size);

// Inflates the first gzip member of source into target (created or truncated) in constant
// memory; bytes after that member are ignored. Returns 0 on success; -1 source unreadable,
// empty or cut short, -2 target not writable, -5 source does not begin with the gzip signature
// 1F 8B, -9 corrupt data, -10 inflation could not start, -11 the trailer's CRC-32 (or length)
// does not match the data. On failure target is removed. With toDisk, a complete target is
// flushed to the disk before it is closed (a failed flush is -2). Uses process-wide buffers: not
// on two threads at once.
int GunzipFile(const std::string& source, const std::string& target, bool toDisk = false);

// Sees the inflated bytes before they are written and may stop the inflation.
class InflatedBytesObserver {
public:
    virtual ~InflatedBytesObserver() = default;
    // False stops the inflation: nothing more is inflated or written.
    virtual bool Take(const void* data, std::size_t size) = 0;
};

// GunzipFile's result when its observer stopped the inflation.
inline constexpr int kGunzipStoppedByObserver = -12;

// GunzipFile, each piece of output shown to observer before it is written;
// kGunzipStoppedByObserver when the observer stopped it (the target is then removed, like after
// any failure).
int GunzipFile(const std::string& source, const std::string& target, InflatedBytesObserver& observer,
               bool toDisk = false);
