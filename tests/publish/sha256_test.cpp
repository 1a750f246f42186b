#include "publish/sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

struct Vector {
  std::string message;
  const char* digest;
};

// FIPS 180-2 examples, and lengths on both sides of the padding boundaries (55/56 bytes: the
// length still fits the last block or not; 63/64: a message filling a whole block).
TEST(Sha256, KnownVectors) {
  const Vector vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
       "nopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Vector& v : vectors) EXPECT_EQ(CSha256::Hex(v.message), v.digest) << "length " << v.message.size();
}

// Files arrive in pieces of any size; the digest must not depend on where they split, and
// Finish must leave the object ready for the next message.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::mt19937 random(7);
  CSha256 hash;
  for (std::size_t length : {0u, 1u, 55u, 56u, 64u, 65u, 127u, 128u, 1000u, 4099u}) {
    std::string message(length, '\0');
    for (char& c : message) c = static_cast<char>(random());
    const std::string whole = CSha256::Hex(message);
    for (int trial = 0; trial < 5; ++trial) {
      std::size_t at = 0;
      while (at < length) {
        const std::size_t piece = std::min<std::size_t>(length - at, random() % 70);
        hash.Update(message.data() + at, piece);
        at += piece;
      }
      EXPECT_EQ(CSha256::ToHex(hash.Finish()), whole) << "length " << length << " trial " << trial;
    }
  }
}

}  // namespace
