/*
 * Computes a pack entry's header bytes and the whole archive's size from the entry names and data
 * lengths alone.
 */
#include "publish/pack_writer.h"

std::string PackEntryHeader(std::string_view name, std::uint32_t dataLength) {
    std::string header;
    header += static_cast<char>(name.size());
    header += name;
    // Little-endian: byte i holds bits 8i to 8i+7, so a length of 258 gives 02 01 00 00.
    for (int i = 0; i < 4; ++i) header += static_cast<char>(dataLength >> (8 * i));
    return header;
}

std::uint64_t PackArchiveSize(const std::vector<PackEntrySize>& entries) {
    std::uint64_t size = 1;
    for (const PackEntrySize& entry : entries) size += 1 + entry.name.size() + 4 + entry.dataLength;
    return size;
}
