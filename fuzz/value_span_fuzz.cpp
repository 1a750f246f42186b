// FindValueSpan and FindQuotedValueSpan over a settings file's bytes. Input: the terminator, the
// key up to a zero byte, then the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "install/value_span.h"

namespace {

// The rule written out plainly: the first occurrence of the key (ending before the data's last
// byte) that has a terminator after it, else the last occurrence up to the end of the data.
int ModelSpan(const std::string& data, const std::string& key, char terminator, std::size_t& start,
              std::size_t& end) {
    start = end = 0;
    if (data.size() <= key.size()) return 0;
    bool found = false;
    for (std::size_t i = 0; i + key.size() < data.size(); ++i) {
        if (data.compare(i, key.size(), key) != 0) continue;
        found = true;
        start = i + key.size();
        const std::size_t hit = data.find(terminator, start);
        if (hit != std::string::npos) {
            end = hit;
            return 1;
        }
    }
    if (!found) return 0;
    end = data.size();
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    const char terminator = static_cast<char>(bytes[0]);
    const char* rest = reinterpret_cast<const char*>(bytes + 1);
    const std::size_t restSize = size - 1;
    const void* nul = std::memchr(rest, 0, restSize);
    if (!nul) return 0;
    const std::string key(rest, static_cast<const char*>(nul));
    const std::size_t dataOffset = key.size() + 1;
    // The data in a buffer of its own size, so a read past its end is caught.
    const std::string data(rest + dataOffset, restSize - dataOffset);

    std::size_t start = 7, end = 7;
    const int found = FindValueSpan(data.data(), data.size(), key.c_str(), terminator, start, end);
    // The callers' keys are constants, never empty; an empty key matches everywhere and has no
    // model here.
    if (!key.empty()) {
        std::size_t modelStart, modelEnd;
        FUZZ_CHECK(found == ModelSpan(data, key, terminator, modelStart, modelEnd));
        FUZZ_CHECK(start == modelStart && end == modelEnd);
    }
    if (found == 1) {
        FUZZ_CHECK(start >= key.size() && start <= end && end <= data.size());
        FUZZ_CHECK(start < data.size());
        FUZZ_CHECK(std::memcmp(data.data() + start - key.size(), key.data(), key.size()) == 0);
        FUZZ_CHECK(end == data.size() || data[end] == terminator);
        FUZZ_CHECK(std::memchr(data.data() + start, terminator, end - start) == nullptr);
        const std::string replaced = ReplaceSpan(data, start, end, "x");
        FUZZ_CHECK(replaced.size() == data.size() - (end - start) + 1);
    } else {
        FUZZ_CHECK(start == 0 && end == 0);
    }

    start = end = 7;
    if (FindQuotedValueSpan(data.data(), data.size(), key.c_str(), start, end) == 1) {
        FUZZ_CHECK(start >= key.size() + 1 && start <= end && end <= data.size());
        FUZZ_CHECK(end == data.size() || data[end] == '"');
        (void)ReplaceSpan(data, start, end, "\"http://example.test/\"");
    } else {
        FUZZ_CHECK(start == 0 && end == 0);
    }
    return 0;
}
