// The processed list of one manifest pass: the normalised "file:" lines of the history followed
// by those fetched during the pass. Kept in order for the history file and looked up through a
// hash index, so a pass costs time linear in manifest + history, not their product.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ProcessedList {
public:
    ProcessedList() = default;
    ProcessedList(const ProcessedList&) = delete;
    ProcessedList& operator=(const ProcessedList&) = delete;

    // The entries in list order. Entries appended here directly (as LoadHistory does) become
    // visible to the look-ups after IndexNewEntries.
    std::vector<std::string>& Entries() { return m_entries; }
    const std::vector<std::string>& Entries() const { return m_entries; }
    std::size_t Size() const { return m_entries.size(); }

    // Indexes the entries appended through Entries() since the last call.
    void IndexNewEntries();

    // Appends one entry and indexes it.
    void Add(std::string_view entry);

    // Starts loading the part of the index where line would be found, so that a look-up of it a
    // little later waits less for memory. Changes no answer.
    void Prefetch(std::string_view line) const;

    // True when some entry equals line byte for byte.
    bool Contains(std::string_view line) const { return LastIndexOf(line) != kNone; }

    // True when some entry at position `start` or later equals line byte for byte.
    bool ContainsFrom(std::string_view line, std::size_t start) const {
        const std::size_t index = LastIndexOf(line);
        return index != kNone && index >= start;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Position of the last entry equal to line, or kNone. The last one answers both questions:
    // "any entry" and "any entry from a position on".
    std::size_t LastIndexOf(std::string_view line) const;
    void Insert(std::size_t index);
    void Grow();

    std::vector<std::string> m_entries;
    std::size_t m_indexed = 0;
    // Open addressing with linear probing; a slot holds entry position + 1 (0: empty) and the
    // entry's hash, so most probes are settled without comparing texts.
    struct Slot {
        std::uint32_t position = 0;
        std::uint32_t hash = 0;
    };
    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};
