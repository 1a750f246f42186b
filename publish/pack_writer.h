// The pack-archive format as the publisher writes it: a leading byte, then for every entry its
// name length (1 byte), its name, its data length (32-bit little-endian) and its data, back to
// back to the end of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The leading byte the client reads and ignores. Never 0x1F: a pack starting with 1F 8B would
// be taken for gzip and "decompressed" by the client on arrival.
inline constexpr unsigned char kPackLeadingByte = 0x01;

// Longest entry name: its length travels in one byte.
inline constexpr std::size_t kLongestPackEntryName = 255;

// The bytes that precede an entry's data. name is at most kLongestPackEntryName bytes and holds
// no zero byte (the client cuts a name at its first zero).
std::string PackEntryHeader(std::string_view name, std::uint32_t dataLength);

struct PackEntrySize {
    std::string name;
    std::uint64_t dataLength;
};

// Size of the whole archive holding these entries (leading byte included).
std::uint64_t PackArchiveSize(const std::vector<PackEntrySize>& entries);
