/*
 * Tests ReadPackArchive against bytes in memory rather than files. MemoryInput serves an archive
 * from a string and records the largest read it was asked for. RecordingOutput stores what each
 * entry commits and checks the call sequence as it goes: only one entry open at a time, Write and
 * Commit only on an open entry, no write over kPackChunkSize, and only names IsSafeRelativeName
 * accepts ever reaching Open. Its refuseOpen, failWrite and failCommit settings inject failures.
 * Fixed cases cover whole, cut and huge-claim archives, refused names and failing output. A
 * randomized test then compares the reader with ReadByTheBook, a second decoding of the same
 * format.
 */
#include "update/pack_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/pack_archive_bytes.h"
#include "update/safe_name.h"

using Archive = state_files_test::PackBytes;

namespace {

// This folder length goes both to the reader and to the name check, so the two judge names alike.
// A 220-character name plus this 40 reaches 260 and is refused.
constexpr std::size_t kFolderLength = 40;

class MemoryInput : public PackInput {
public:
    explicit MemoryInput(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        largestRead = std::max(largestRead, size);
        // This returns fewer bytes than asked near the end and 0 once the string is used up.
        // largestRead records the size requested, not the count returned.
        const std::size_t count = std::min(size, m_bytes.size() - m_at);
        std::copy_n(m_bytes.data() + m_at, count, buffer);
        m_at += count;
        return count;
    }

    std::size_t largestRead = 0;

private:
    std::string m_bytes;
    std::size_t m_at = 0;
};

// Records what reaches the files, and checks that the reader keeps to the protocol.
class RecordingOutput : public PackOutput {
public:
    struct Event {
        std::string name;
        std::string data;
        bool operator==(const Event& other) const { return name == other.name && data == other.data; }
    };

    bool Open(const std::string& name) override {
        EXPECT_FALSE(m_open) << "entry opened while another is open";
        // Any name that reaches Open must already pass the same check, with the same arguments,
        // that the reader was given.
        EXPECT_TRUE(IsSafeRelativeName(name, kFolderLength, 1250)) << name;
        opened.push_back(name);
        m_current = {name, {}};
        // A refused open leaves m_open false, so any Write, Commit or Discard that follows fails
        // its expectation.
        m_open = std::find(refuseOpen.begin(), refuseOpen.end(), name) == refuseOpen.end();
        return m_open;
    }
    bool Write(const unsigned char* data, std::size_t size) override {
        EXPECT_TRUE(m_open);
        EXPECT_LE(size, kPackChunkSize);
        largestWrite = std::max(largestWrite, size);
        // Every write to the failWrite entry fails without appending anything.
        if (m_current.name == failWrite) return false;
        m_current.data.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    bool Commit() override {
        EXPECT_TRUE(m_open);
        m_open = false;
        // A failed commit still closes the entry, but it is not recorded as committed.
        if (m_current.name == failCommit) return false;
        committed.push_back(m_current);
        return true;
    }
    void Discard() override {
        EXPECT_TRUE(m_open);
        m_open = false;
        discarded.push_back(m_current.name);
    }

    std::vector<std::string> refuseOpen;
    std::string failWrite;
    std::string failCommit;
    std::vector<std::string> opened;
    std::vector<Event> committed;
    std::vector<std::string> discarded;
    std::size_t largestWrite = 0;

private:
    bool m_open = false;
    Event m_current;
};

using Events = std::vector<RecordingOutput::Event>;

// Each call gets a fresh MemoryInput, so reading starts at the leading byte.
PackResult Read(const std::string& bytes, RecordingOutput& output) {
    MemoryInput input(bytes);
    return ReadPackArchive(input, output, kFolderLength, 1250);
}

TEST(ReadPackArchive, ReadsEntriesToTheEndOfTheArchive) {
    struct Case {
        const char* what;
        std::string bytes;
        PackResult result;
        Events committed;
    };
    const Case cases[] = {
        {"leading byte only", Archive().bytes(), PackResult::Complete, {}},
        {"no leading byte", "", PackResult::NoLeadingByte, {}},
        {"entries back to back",
         Archive().Entry("a.bin", "AAA").Entry("data/b.txt", "b\r\n\0b").bytes(),
         PackResult::Complete,
         {{"a.bin", "AAA"}, {"data/b.txt", "b\r\n\0b"}}},
        {"zero data length",
         Archive().Entry("empty.dat", "").Entry("n", "1").bytes(),
         PackResult::Complete,
         {{"empty.dat", ""}, {"n", "1"}}},
        {"name ends at its first zero byte",
         Archive().Entry(std::string("a.bin\0junk", 10), "x").bytes(),
         PackResult::Complete,
         {{"a.bin", "x"}}},
        {"long name",
         Archive().Entry(std::string(200, 'n'), "x").bytes(),
         PackResult::Complete,
         {{std::string(200, 'n'), "x"}}},
        {"same name twice: the later wins on disk",
         Archive().Entry("a", "1").Entry("a", "2").bytes(),
         PackResult::Complete,
         {{"a", "1"}, {"a", "2"}}},
    };
    for (const Case& c : cases) {
        RecordingOutput output;
        EXPECT_EQ(Read(c.bytes, output), c.result) << c.what;
        EXPECT_EQ(output.committed, c.committed) << c.what;
        EXPECT_TRUE(output.discarded.empty()) << c.what;
    }
}

TEST(ReadPackArchive, StopsAtAnEntryCutShortKeepingTheEarlierOnes) {
    const std::string whole = Archive().Entry("a", "first").Entry("bb", "second").bytes();
    // The second entry begins at offset 12: 1 leading byte, then the name length, the 1-byte name
    // "a", a 4-byte data length and the 5 bytes of "first".
    const std::size_t secondEntry = 1 + (1 + 1 + 4 + 5);
    struct Case {
        const char* what;
        std::size_t keep;  // bytes of `whole` left
        bool secondOpened;
    };
    // The first three cuts fall inside the second header, and the last two leave the header whole
    // with its data missing or short.
    const Case cases[] = {
        {"name length only", secondEntry + 1, false},
        {"name cut", secondEntry + 1 + 1, false},
        {"data length cut", secondEntry + 1 + 2 + 3, false},
        {"no data", secondEntry + 1 + 2 + 4, true},
        {"data cut", whole.size() - 1, true},
    };
    for (const Case& c : cases) {
        RecordingOutput output;
        EXPECT_EQ(Read(whole.substr(0, c.keep), output), PackResult::CutShort) << c.what;
        EXPECT_EQ(output.committed, (Events{{"a", "first"}})) << c.what;
        // The second entry is opened only once its whole header has arrived, and it is discarded
        // when its data runs short.
        EXPECT_EQ(output.discarded, c.secondOpened ? std::vector<std::string>{"bb"} : std::vector<std::string>{})
            << c.what;
    }
}

TEST(ReadPackArchive, HugeClaimInATinyArchiveEndsAtOnceWithBoundedPieces) {
    // 10 bytes that claim a 4 GiB entry: neither 4 GiB of memory nor 4 GiB of waiting.
    const std::string bytes = Archive().Header("big", 0xFFFFFFFFu).bytes();
    // Nine bytes: 1 leading byte, 1 name length, the 3-byte name and 4 bytes of length. The "x"
    // added below makes the 10 bytes of the comment.
    ASSERT_EQ(bytes.size(), 9u);
    const auto start = std::chrono::steady_clock::now();
    RecordingOutput output;
    MemoryInput input(bytes + "x");
    EXPECT_EQ(ReadPackArchive(input, output, kFolderLength, 1250), PackResult::CutShort);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // No read asks for more than one chunk, so no buffer is sized from the claimed length.
    EXPECT_LE(input.largestRead, kPackChunkSize);
    EXPECT_EQ(output.discarded, std::vector<std::string>{"big"});
}

TEST(ReadPackArchive, WritesLargeEntriesInBoundedPieces) {
    // Three full chunks plus 123 bytes force three full writes and one partial write. The i / 251
    // term keeps the pattern from repeating every chunk, so misplaced chunks show.
    std::string data(3 * kPackChunkSize + 123, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
    RecordingOutput output;
    EXPECT_EQ(Read(Archive().Entry("big.bin", data).Entry("next", "n").bytes(), output), PackResult::Complete);
    EXPECT_EQ(output.committed, (Events{{"big.bin", data}, {"next", "n"}}));
    EXPECT_EQ(output.largestWrite, kPackChunkSize);
}

TEST(ReadPackArchive, ReadsPastRefusedNamesAndUnopenableFiles) {
    const std::string payload = "must not arrive";
    Archive archive;
    for (const char* name : {"../x", "C:\\x", "a:b", "NUL", "con.txt", "\\\\srv\\abs", "//abs", "...", "a/../../x", ""})
        archive.Entry(name, payload);
    archive.Entry(std::string(260 - kFolderLength, 'n'), payload);  // too long with the folder
    // The name field "\0x" is cut at its zero, which leaves it empty.
    archive.Entry(std::string("\0x", 2), payload);                  // empty once cut at the zero
    archive.Entry("locked.bin", payload).Entry("ok.bin", "fine");
    RecordingOutput output;
    // locked.bin passes the name check but the output refuses it, and the reader carries on to
    // ok.bin and still reports Complete.
    output.refuseOpen = {"locked.bin"};
    EXPECT_EQ(Read(archive.bytes(), output), PackResult::Complete);
    EXPECT_EQ(output.opened, (std::vector<std::string>{"locked.bin", "ok.bin"}));
    EXPECT_EQ(output.committed, (Events{{"ok.bin", "fine"}}));
}

TEST(ReadPackArchive, AFailedWriteOrCommitStopsTheUnpacking) {
    const std::string bytes = Archive().Entry("a", "1").Entry("b", "2").Entry("c", "3").bytes();
    {
        RecordingOutput output;
        output.failWrite = "b";
        // The failed write ends the run with WriteFailed. b is discarded, and c is never reached.
        EXPECT_EQ(Read(bytes, output), PackResult::WriteFailed);
        EXPECT_EQ(output.committed, (Events{{"a", "1"}}));
        EXPECT_EQ(output.discarded, std::vector<std::string>{"b"});
    }
    {
        RecordingOutput output;
        output.failCommit = "b";
        // A failed commit ends the run the same way, and c is never opened.
        EXPECT_EQ(Read(bytes, output), PackResult::WriteFailed);
        EXPECT_EQ(output.committed, (Events{{"a", "1"}}));
        EXPECT_EQ(output.opened, (std::vector<std::string>{"a", "b"}));
    }
}

// An independent reading of the format, for comparing on crafted archives.
struct Expectation {
    PackResult result;
    Events committed;
};

// A whole header must be present before an entry counts, just as the reader opens an entry only
// after its header. A short header or short data gives CutShort with the entries counted so far.
// Unsafe names are read past but never counted.
Expectation ReadByTheBook(const std::string& bytes) {
    if (bytes.empty()) return {PackResult::NoLeadingByte, {}};
    Expectation expected{PackResult::Complete, {}};
    std::size_t at = 1;
    while (at < bytes.size()) {
        const std::size_t nameLength = static_cast<unsigned char>(bytes[at++]);
        // After the length byte, at is at most bytes.size(), so this subtraction cannot wrap.
        if (bytes.size() - at < nameLength + 4) return {PackResult::CutShort, expected.committed};
        std::string name = bytes.substr(at, nameLength);
        name = name.substr(0, name.find('\0'));
        at += nameLength;
        std::uint64_t dataLength = 0;
        // The 4-byte data length is little-endian, since the byte at at + 3 ends up highest.
        for (int i = 3; i >= 0; --i) dataLength = dataLength << 8 | static_cast<unsigned char>(bytes[at + i]);
        at += 4;
        // dataLength can reach 0xFFFFFFFF, and it is held in 64 bits so this comparison cannot
        // overflow.
        if (bytes.size() - at < dataLength) return {PackResult::CutShort, expected.committed};
        if (IsSafeRelativeName(name, kFolderLength, 1250)) expected.committed.push_back({name, bytes.substr(at, dataLength)});
        at += dataLength;
    }
    return expected;
}

TEST(ReadPackArchive, AgreesWithTheFormatOnCraftedArchives) {
    const std::string seed = Archive()
                                 .Entry("a.bin", "alpha")
                                 .Entry("data/x.bin", std::string(300, 'x'))
                                 .Entry("../up", "u")
                                 .Entry("", "")
                                 .Entry("z", "zz")
                                 .bytes();
    // With a fixed seed, every run builds the same 20000 archives, so a failing round number can
    // be reproduced.
    std::mt19937 random(20240611);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = seed;
        const int edits = 1 + static_cast<int>(random() % 4);
        // Edits stop once a cut has emptied the archive, because random() % 0 would be undefined.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0:  // flip a byte, often a length field
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:  // cut the archive
                    bytes.resize(at);
                    break;
                case 2:  // a small length where a length stands
                    bytes[at] = static_cast<char>(random() % 8);
                    break;
                case 3:  // drop a byte
                    bytes.erase(at, 1);
                    break;
            }
        }
        const Expectation expected = ReadByTheBook(bytes);
        RecordingOutput output;
        // ASSERT stops at the first disagreement instead of reporting up to 20000 of them.
        ASSERT_EQ(Read(bytes, output), expected.result) << "round " << round;
        ASSERT_EQ(output.committed, expected.committed) << "round " << round;
    }
}

}  // namespace
