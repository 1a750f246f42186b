#include "update/manifest_processed.h"

#include <functional>

namespace {

std::uint32_t HashOf(std::string_view text) {
    const std::size_t full = std::hash<std::string_view>{}(text);
    // Folded to the 32 bits a slot keeps; on a 32-bit target that is the whole hash.
    return static_cast<std::uint32_t>(full ^ (static_cast<unsigned long long>(full) >> 32));
}

}  // namespace

std::size_t ProcessedList::LastIndexOf(std::string_view line) const {
    if (m_slots.empty()) return kNone;
    const std::uint32_t hash = HashOf(line);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.position == 0) return kNone;
        if (slot.hash == hash && m_entries[slot.position - 1] == line) return slot.position - 1;
    }
}

void ProcessedList::Prefetch(std::string_view line) const {
    if (m_slots.empty()) return;
    __builtin_prefetch(&m_slots[HashOf(line) & (m_slots.size() - 1)]);
}

void ProcessedList::Grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.position == 0) continue;
        std::size_t at = slot.hash & mask;
        while (m_slots[at].position != 0) at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

void ProcessedList::Insert(std::size_t index) {
    // A slot stores position + 1 in 32 bits: four billion entries would not fit in memory long
    // before they would overflow it.
    // At most half full, so probe runs stay short.
    if ((m_used + 1) * 2 > m_slots.size()) Grow();
    const std::string& entry = m_entries[index];
    const std::uint32_t hash = HashOf(entry);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        if (slot.position == 0) {
            slot = {static_cast<std::uint32_t>(index + 1), hash};
            ++m_used;
            return;
        }
        // A repeated entry (a hand-edited history may hold one) moves the slot to its later
        // position, which keeps LastIndexOf exact.
        if (slot.hash == hash && m_entries[slot.position - 1] == entry) {
            slot.position = static_cast<std::uint32_t>(index + 1);
            return;
        }
    }
}

void ProcessedList::IndexNewEntries() {
    for (; m_indexed < m_entries.size(); ++m_indexed) Insert(m_indexed);
}

void ProcessedList::Add(std::string_view entry) {
    IndexNewEntries();
    m_entries.emplace_back(entry);
    IndexNewEntries();
}
