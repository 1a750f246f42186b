// SHA-256 (FIPS 180-4): the publisher's content identity. A file's number in the manifest
// changes only when this digest of its bytes changes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CSha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  CSha256() { Reset(); }
  void Reset();
  // Adds size bytes; any split of the same bytes over calls gives the same digest.
  void Update(const void* data, std::size_t size);
  // The digest of everything added since the last Reset; the object is Reset afterwards.
  Digest Finish();

  // Digest of one buffer, as 64 lower-case hex digits.
  static std::string Hex(std::string_view bytes);
  static std::string ToHex(const Digest& digest);

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 8> m_state;
  std::array<std::uint8_t, 64> m_buffer;
  std::size_t m_buffered;
  std::uint64_t m_totalBytes;
};
