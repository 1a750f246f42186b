// Shared fixtures of the fetcher tests: the mirrors' host names and deterministic file bodies.
#pragma once

#include <cstddef>
#include <string>

namespace update_test {

// Not the deployment's names: the host headers must come from the configuration.
inline constexpr char kPrimaryHost[] = "mirror-a.tarmelo.test";
inline constexpr char kSecondaryHost[] = "mirror-b.tarmelo.test";

// Deterministic bytes that do not start like a gzip file.
inline std::string Bytes(size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    if (!bytes.empty() && bytes[0] == '\x1F') bytes[0] = 'x';
    return bytes;
}

}  // namespace update_test
