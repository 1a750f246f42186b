// The pack-archive reader on memory: the input is the archive; the output checks the calling
// protocol and fails now and then (a refused file, a failed write, a failed commit) as a full or
// locked disk would.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "update/pack_reader.h"
#include "update/safe_name.h"

namespace {

class MemoryInput : public PackInput {
public:
    MemoryInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        const std::size_t n = size < m_size - m_at ? size : m_size - m_at;
        if (n > 0) std::memcpy(buffer, m_data + m_at, n);
        m_at += n;
        return n;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The failures are chosen by the entry's name, so the fuzzer can reach each of them.
class CheckingOutput : public PackOutput {
public:
    explicit CheckingOutput(std::size_t folderLength) : m_folderLength(folderLength) {}

    bool Open(const std::string& name) override {
        FUZZ_CHECK(!m_open);
        FUZZ_CHECK(IsSafeRelativeName(name, m_folderLength, kAnyAnsiCodePage));
        FUZZ_CHECK(name.find('\0') == std::string::npos);
        m_failOpen = name.front() == 'o';
        m_failWrite = name.front() == 'w';
        m_failCommit = name.front() == 'c';
        if (m_failOpen) return false;
        m_open = true;
        m_written = 0;
        ++m_opened;
        return true;
    }
    bool Write(const unsigned char* data, std::size_t size) override {
        FUZZ_CHECK(m_open);
        FUZZ_CHECK(data != nullptr && size > 0 && size <= kPackChunkSize);
        m_written += size;
        return !m_failWrite;
    }
    bool Commit() override {
        FUZZ_CHECK(m_open);
        m_open = false;
        ++m_committed;
        return !m_failCommit;
    }
    void Discard() override {
        FUZZ_CHECK(m_open);
        m_open = false;
    }

    bool IsOpen() const { return m_open; }
    bool LastFailedWrite() const { return m_failWrite || m_failCommit; }
    std::size_t Written() const { return m_written; }

private:
    std::size_t m_folderLength;
    bool m_open = false;
    bool m_failOpen = false;
    bool m_failWrite = false;
    bool m_failCommit = false;
    std::size_t m_written = 0;
    std::size_t m_opened = 0;
    std::size_t m_committed = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The archive's leading byte is not read by the format; it doubles here as the length of the
    // folder the names are appended to, so long names meet the path limit.
    const std::size_t folderLength = size > 0 ? data[0] : 0;
    MemoryInput input(data, size);
    CheckingOutput output(folderLength);
    const PackResult result = ReadPackArchive(input, output, folderLength, kAnyAnsiCodePage);
    // Whatever the outcome, no entry is left open.
    FUZZ_CHECK(!output.IsOpen());
    if (size == 0) FUZZ_CHECK(result == PackResult::NoLeadingByte);
    if (result == PackResult::WriteFailed) FUZZ_CHECK(output.LastFailedWrite());
    // A complete read consumed every byte; nothing is read past the end.
    FUZZ_CHECK(output.Written() <= size);
    return 0;
}
