// SHA-256: the publisher's content identity. A file's number in the manifest changes only when
// this digest of its bytes changes. OpenSSL's libcrypto does the hashing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CSha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    void Reset();
    // Adds size bytes; any split of the same bytes over calls gives the same digest.
    void Update(const void* data, std::size_t size);
    // The digest of everything added since the last Reset; the object is Reset afterwards.
    Digest Finish();

    // Digest of one buffer, as 64 lower-case hex digits.
    static std::string Hex(std::string_view bytes);
    static std::string ToHex(const Digest& digest);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};
