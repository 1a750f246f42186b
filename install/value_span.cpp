#include "install/value_span.h"

#include <cstring>

int FindValueSpan(const char* data, std::size_t size, const char* key, char terminator, std::size_t& start,
                  std::size_t& end) {
    const std::size_t keyLength = std::strlen(key);
    start = 0;
    end = 0;
    if (size <= keyLength) return 0;

    // Once an occurrence has no terminator after it, no later one has either: the remaining
    // occurrences only move the start, as a fresh scan of each would.
    bool terminatorAhead = true;
    for (std::size_t i = 0; i < size - keyLength; ++i) {
        if (std::memcmp(data + i, key, keyLength) != 0) continue;
        start = i + keyLength;
        if (!terminatorAhead) continue;
        if (const void* hit = std::memchr(data + start, static_cast<unsigned char>(terminator), size - start)) {
            end = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
            break;
        }
        terminatorAhead = false;
    }
    if (start == 0) {
        end = 0;  // only an empty key gets here with a terminator found
        return 0;
    }
    if (end == 0) end = size;
    return 1;
}

int FindQuotedValueSpan(const char* data, std::size_t size, const char* key, std::size_t& start, std::size_t& end) {
    std::size_t keyEnd = 0;
    std::size_t unused = 0;
    if (!FindValueSpan(data, size, key, '"', keyEnd, unused)) {
        start = end = 0;
        return 0;
    }
    // FindValueSpan only finds keys with at least one byte after them, so keyEnd < size.
    start = keyEnd + 1;
    const void* quote = start < size ? std::memchr(data + start, '"', size - start) : nullptr;
    end = quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - data) : size;
    return 1;
}

std::string ReplaceSpan(const std::string& data, std::size_t start, std::size_t end, const std::string& value) {
    std::string out;
    out.reserve(data.size() - (end - start) + value.size());
    out.append(data, 0, start);
    out.append(value);
    out.append(data, end, std::string::npos);
    return out;
}
