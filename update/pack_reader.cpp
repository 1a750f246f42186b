/*
 * Walks a pack archive from a PackInput and drives a PackOutput for each entry: Open, then one
 * Write per chunk, then Commit, or Discard when the entry ends early. One 64 KiB buffer is reused
 * for every entry's data. The first entry that cannot be read or written stops the walk, leaving
 * earlier entries committed.
 */
#include "update/pack_reader.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "update/safe_name.h"

namespace {

bool ReadExactly(PackInput& input, unsigned char* buffer, std::size_t size) { return input.Read(buffer, size) == size; }

}  // namespace

PackResult ReadPackArchive(PackInput& input, PackOutput& output, std::size_t targetFolderLength,
                           unsigned ansiCodePage) {
    unsigned char leading;
    if (input.Read(&leading, 1) != 1) return PackResult::NoLeadingByte;

    std::vector<unsigned char> chunk(kPackChunkSize);
    for (;;) {
        unsigned char nameLength;
        // No length byte where an entry would begin is the end of the archive.
        if (input.Read(&nameLength, 1) != 1) return PackResult::Complete;

        unsigned char nameBytes[255];
        unsigned char lengthBytes[4];
        if (!ReadExactly(input, nameBytes, nameLength) || !ReadExactly(input, lengthBytes, 4))
            return PackResult::CutShort;
        // Little-endian: the bytes 10 00 01 00 give 16 + 65536 = 65552.
        const std::uint32_t dataLength = lengthBytes[0] | lengthBytes[1] << 8 | lengthBytes[2] << 16 |
                                         static_cast<std::uint32_t>(lengthBytes[3]) << 24;
        const void* zero = std::memchr(nameBytes, 0, nameLength);
        const std::string name(reinterpret_cast<const char*>(nameBytes),
                               zero ? static_cast<const unsigned char*>(zero) - nameBytes : nameLength);

        // A refused or unopenable name still has its data read in full, so the input stays aligned
        // on the next entry's header.
        const bool open = IsSafeRelativeName(name, targetFolderLength, ansiCodePage) && output.Open(name);
        // The data is never held whole: a length field is only a claim until the bytes arrive.
        for (std::uint32_t left = dataLength; left > 0;) {
            const std::size_t want = left < chunk.size() ? left : chunk.size();
            const std::size_t got = input.Read(chunk.data(), want);
            if (got != want) {
                if (open) output.Discard();
                return PackResult::CutShort;
            }
            if (open && !output.Write(chunk.data(), got)) {
                output.Discard();
                return PackResult::WriteFailed;
            }
            left -= static_cast<std::uint32_t>(got);
        }
        // A failed Commit stops the walk; the output has already dropped that entry.
        if (open && !output.Commit()) return PackResult::WriteFailed;
    }
}
