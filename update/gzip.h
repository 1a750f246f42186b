// Decompression of files that arrive in gzip form.
#pragma once

#include <string>

// Inflates the first gzip member of source into target (created or truncated) in constant
// memory; bytes after that member are ignored. Returns 0 on success; -1 source unreadable,
// empty or cut short, -2 target not writable, -5 source does not begin with the gzip signature
// 1F 8B, -9 corrupt data, -10 inflation could not start, -11 the trailer's CRC-32 (or length)
// does not match the data. On failure target is removed. With toDisk, a complete target is
// flushed to the disk before it is closed (a failed flush is -2). Uses process-wide buffers: not
// on two threads at once.
int GunzipFile(const std::string& source, const std::string& target, bool toDisk = false);
