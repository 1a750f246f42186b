// Signed publications, the byte-level half: the texts the publisher writes beside and into a
// signed manifest, read back here without trusting a byte of them, and the rule that keeps an
// installation from going back to an older publication. No Windows calls, no cryptography: the
// digests and the signature are checked by whoever holds a hash (bcrypt on Windows).
//
// What a signed publication looks like on the mirrors:
//   wejscie-g.cfg       # publication 42
//                       # wejscie-g.cfg: written by publish; ...
//                       # launcher rudedav-e/rudedav-e.exe sha256=<64 hex> size=<n>   (optional)
//                       file: 42 data/a.dat # sha256=<64 hex> size=<n>
//                       include common: maps # sha256=<64 hex> size=<n>
//   wejscie-g.cfg.sig   <128 hex>: ECDSA P-256 over SHA-256 of the manifest's bytes, r then s
// Old clients drop everything from "#" on, so they read exactly the lines they always read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using Sha256Digest = std::array<std::uint8_t, 32>;
// r || s, 32 bytes each, big-endian: the form bcrypt verifies.
using PublicationSignature = std::array<std::uint8_t, 64>;
// The uncompressed P-256 point: 0x04, X, Y.
using PublicationKey = std::array<std::uint8_t, 65>;

// What a verified file must be once it is complete (after the client's gunzip).
struct FileDigest {
    Sha256Digest sha256{};
    std::uint64_t size = 0;
};

inline bool operator==(const FileDigest& a, const FileDigest& b) { return a.sha256 == b.sha256 && a.size == b.size; }

// Suffix of the signature file served beside the top manifest ("wejscie-g.cfg.sig").
inline constexpr char kSignatureSuffix[] = ".sig";
// Suffix of the state file beside the local manifest that holds the last accepted serial.
inline constexpr char kSerialStateSuffix[] = ".serial";
// The longest signature file read: 128 digits and a line end, with room for nothing else.
inline constexpr std::size_t kLongestSignatureFile = 256;
// The longest serial state file read.
inline constexpr std::size_t kLongestSerialState = 64;

enum class DigestComment {
    None,       // no comment, or one that is not a digest
    Valid,      // "sha256=<64 hex> size=<decimal>"
    Malformed,  // begins like a digest but is not one
};

// The digest comment of a manifest line as read (before normalisation): the text after the
// first "#" (a NUL ends the line first, as the interpreter does) holds "sha256=" with 64 hex
// digits, white space, "size=" with a decimal number (no sign, at most 2^64 - 1), and nothing
// else but white space.
DigestComment ParseDigestComment(std::string_view rawLine, FileDigest& digest);

// "sha256=<64 lower-case hex> size=<n>": the comment as the publisher writes it, without "# ".
std::string DigestCommentText(const FileDigest& digest);

// The signature file: exactly 128 hex digits, then at most one line end ("\n" or "\r\n").
bool ParseSignatureText(std::string_view text, PublicationSignature& signature);

// The deployment's public key: 130 hex digits of an uncompressed point (first byte 04).
bool ParsePublicKeyHex(std::string_view hex, PublicationKey& key);

// The first line of a signed manifest (its line end already dropped; a "\r" before it is
// allowed): exactly "# publication " and a decimal serial of at most 20 digits that fits 64 bits.
bool ParsePublicationLine(std::string_view firstLine, std::uint64_t& serial);
std::string PublicationLineText(std::uint64_t serial);  // "# publication <serial>"

// The launcher's digest line in a signed top manifest:
// "# launcher <name> sha256=<64 hex> size=<n>", name compared byte for byte.
bool ParseLauncherLine(std::string_view line, std::string_view launcherName, FileDigest& digest);
std::string LauncherLineText(std::string_view launcherName, const FileDigest& digest);

// The serial state file: the decimal serial and one line end.
bool ParseSerialState(std::string_view text, std::uint64_t& serial);
std::string SerialStateText(std::uint64_t serial);

// A publication is taken when this installation has accepted none yet, or when its serial is
// not lower than the last one accepted (equal: the same publication fetched again, or one that
// only deleted files). A lower serial is an older publication played back.
bool IsSerialAccepted(std::uint64_t serial, bool haveLast, std::uint64_t last);

// The deployment's public key (hex) that update passes verify publications with; empty: nothing
// is verified. Empty when the process starts: starter.exe sets its build's value at start-up,
// test programs what their test asks for. Set before the first update or install job starts.
std::string& UpdatePublicKey();

// Lower-case hex of bytes.
std::string HexText(const std::uint8_t* bytes, std::size_t size);

// Counts the bytes of a file being verified and refuses any past the signed size, so that a
// body or a decompression that runs on (a gzip bomb) stops at once instead of filling the disk.
// The hashing itself is the caller's.
class SignedSizeGuard {
public:
    explicit SignedSizeGuard(std::uint64_t size) : m_limit(size) {}
    // False, and nothing counted, when size more bytes would pass the signed size.
    bool Take(std::uint64_t size) {
        if (size > m_limit - m_count) return false;
        m_count += size;
        return true;
    }
    bool Complete() const { return m_count == m_limit; }
    std::uint64_t Count() const { return m_count; }

private:
    std::uint64_t m_limit;
    std::uint64_t m_count = 0;
};
