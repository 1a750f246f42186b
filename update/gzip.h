// Decompression of files that arrive in gzip form.
#pragma once

#include <string>

// Inflates the gzip (or zlib) file source into target in constant memory. Returns 0 on success;
// -1 source unreadable or cut short, -2 target not writable, -5 not gzip, -9 corrupt data,
// -10 inflation could not start, -11 trailer CRC mismatch. Not on two threads at once.
int GunzipFile(const std::string& source, const std::string& target);
