// The pack-archive format, read as a stream: a leading byte, then entries of name length (1
// byte), name, data length (32-bit little-endian) and data, back to back to the end. Where the
// bytes come from and where the entries go are the caller's, so the format can be exercised on
// memory and the Windows unpacker stays a thin shell.
#pragma once

#include <cstddef>
#include <string>

// Data of one entry reaches the output in pieces of at most this size, so memory does not grow
// with what an archive claims.
inline constexpr std::size_t kPackChunkSize = 64 * 1024;

class PackInput {
public:
    virtual ~PackInput() = default;
    // Reads up to size bytes into buffer; fewer only at the end of the archive or on a read error.
    virtual std::size_t Read(unsigned char* buffer, std::size_t size) = 0;
};

class PackOutput {
public:
    virtual ~PackOutput() = default;
    // Starts the entry `name`, a name IsSafeRelativeName accepted. False when its file cannot be
    // opened: the entry's data is then read past and the next entry follows.
    virtual bool Open(const std::string& name) = 0;
    // Appends data to the open entry; false when the write failed.
    virtual bool Write(const unsigned char* data, std::size_t size) = 0;
    // All of the open entry's data has been written. False when it could not be completed: the
    // output has then dropped the entry itself, and the unpacking stops as after a failed write.
    virtual bool Commit() = 0;
    // The open entry ends unfinished (archive cut short, or a write failed).
    virtual void Discard() = 0;
};

enum class PackResult {
    Complete,       // every entry read to the end of the archive
    NoLeadingByte,  // the archive is empty
    CutShort,       // an entry's header or data ends early; earlier entries are complete
    WriteFailed,    // an entry could not be written; earlier entries are complete
};

// Reads the archive from input and hands every entry to output. An entry's name ends at its first
// zero byte; a name that IsSafeRelativeName refuses with targetFolderLength (the length of the
// folder the names are appended to) and ansiCodePage is not handed over: its data is read past.
// Any thread.
PackResult ReadPackArchive(PackInput& input, PackOutput& output, std::size_t targetFolderLength,
                           unsigned ansiCodePage);
