/*
 * Parses and writes the small texts of a signed publication, from digest comments and the
 * signature file to the serial state file. The parsers share helpers for hex, bounded decimals,
 * white-space tokens and line ends, and each fills a local value first, so its output argument
 * changes only when the whole text is accepted. The writers produce exactly the forms the parsers
 * read back.
 */
#include "update/publication.h"

#include "update/manifest_line.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseHex(std::string_view text, std::uint8_t* bytes, std::size_t size) {
    // Exactly two digits per byte, either case: "0A" and "0a" both give 10; a text of any other
    // length is refused.
    if (text.size() != size * 2) return false;
    for (std::size_t i = 0; i < size; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

// A decimal of 1 to 20 digits that fits 64 bits; no sign, no blanks.
bool ParseDecimal(std::string_view text, std::uint64_t& value) {
    // Twenty digits is the length of 2^64 - 1, so a longer text cannot fit.
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Checked before multiplying: with result 1844674407370955161, digit 5 gives the limit
        // 1844674407370955161 and passes (2^64 - 1), digit 6 gives 1844674407370955160 and is
        // refused.
        if (result > (UINT64_MAX - digit) / 10) return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

void SkipWhiteSpace(std::string_view& text) {
    while (!text.empty() && IsManifestWhiteSpace(text.front())) text.remove_prefix(1);
}

// Returns the next run of non-white characters after any leading white space and consumes it;
// empty when only white space remains.
std::string_view TakeToken(std::string_view& text) {
    SkipWhiteSpace(text);
    std::size_t length = 0;
    while (length < text.size() && !IsManifestWhiteSpace(text[length])) ++length;
    const std::string_view token = text.substr(0, length);
    text.remove_prefix(length);
    return token;
}

constexpr std::string_view kShaField = "sha256=";
constexpr std::string_view kSizeField = "size=";

// "sha256=<hex> size=<n>" and white space only around and between.
bool ParseDigestFields(std::string_view text, FileDigest& digest) {
    const std::string_view sha = TakeToken(text);
    const std::string_view size = TakeToken(text);
    SkipWhiteSpace(text);
    // The fields are fixed in order and count: a third token, or "size=" before "sha256=", makes
    // the text fail.
    if (!text.empty()) return false;
    if (sha.substr(0, kShaField.size()) != kShaField || size.substr(0, kSizeField.size()) != kSizeField) return false;
    FileDigest parsed;
    if (!ParseHex(sha.substr(kShaField.size()), parsed.sha256.data(), parsed.sha256.size())) return false;
    if (!ParseDecimal(size.substr(kSizeField.size()), parsed.size)) return false;
    digest = parsed;
    return true;
}

// A file's one line end: "\n" or "\r\n".
std::string_view DropLineEnd(std::string_view text) {
    // Only one line end is dropped, so a text ending in "\n\n" keeps a "\n" and fails the parse
    // that follows.
    if (text.empty() || text.back() != '\n') return text;
    text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

// A line already split off its file: what the text mode of the C runtime would also drop.
std::string_view DropCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

constexpr std::string_view kPublicationPrefix = "# publication ";
constexpr std::string_view kLauncherPrefix = "# launcher ";

}  // namespace

DigestComment ParseDigestComment(std::string_view rawLine, FileDigest& digest) {
    // Cutting at the zero byte first means a "#" after it is never seen.
    const std::size_t nul = rawLine.find('\0');
    if (nul != std::string_view::npos) rawLine = rawLine.substr(0, nul);
    const std::size_t hash = rawLine.find('#');
    if (hash == std::string_view::npos) return DigestComment::None;
    std::string_view comment = rawLine.substr(hash + 1);
    SkipWhiteSpace(comment);
    // Any other comment ("# note") is no digest; one that starts like a digest must be one.
    if (comment.substr(0, kShaField.size()) != kShaField) return DigestComment::None;
    return ParseDigestFields(comment, digest) ? DigestComment::Valid : DigestComment::Malformed;
}

std::string DigestCommentText(const FileDigest& digest) {
    return std::string(kShaField) + HexText(digest.sha256.data(), digest.sha256.size()) + " " +
           std::string(kSizeField) + std::to_string(digest.size);
}

bool ParseSignatureText(std::string_view text, PublicationSignature& signature) {
    text = DropLineEnd(text);
    PublicationSignature parsed;
    if (!ParseHex(text, parsed.data(), parsed.size())) return false;
    signature = parsed;
    return true;
}

bool ParsePublicKeyHex(std::string_view hex, PublicationKey& key) {
    PublicationKey parsed;
    // 65 bytes from 130 digits, the first of which must be 0x04.
    if (!ParseHex(hex, parsed.data(), parsed.size()) || parsed[0] != 0x04) return false;
    key = parsed;
    return true;
}

bool ParsePublicationLine(std::string_view firstLine, std::uint64_t& serial) {
    firstLine = DropCarriageReturn(firstLine);
    // The prefix must match exactly, single spaces included, and ParseDecimal refuses any text
    // after the number.
    if (firstLine.substr(0, kPublicationPrefix.size()) != kPublicationPrefix) return false;
    return ParseDecimal(firstLine.substr(kPublicationPrefix.size()), serial);
}

std::string PublicationLineText(std::uint64_t serial) {
    return std::string(kPublicationPrefix) + std::to_string(serial);
}

bool ParseLauncherLine(std::string_view line, std::string_view launcherName, FileDigest& digest) {
    line = DropCarriageReturn(line);
    if (line.substr(0, kLauncherPrefix.size()) != kLauncherPrefix) return false;
    line.remove_prefix(kLauncherPrefix.size());
    // An empty launcher name is refused outright rather than matched against an empty token.
    if (launcherName.empty() || TakeToken(line) != launcherName) return false;
    return ParseDigestFields(line, digest);
}

std::string LauncherLineText(std::string_view launcherName, const FileDigest& digest) {
    return std::string(kLauncherPrefix) + std::string(launcherName) + " " + DigestCommentText(digest);
}

bool ParseSerialState(std::string_view text, std::uint64_t& serial) {
    // DropLineEnd also lets a text without a line end through.
    return ParseDecimal(DropLineEnd(text), serial);
}

std::string SerialStateText(std::uint64_t serial) { return std::to_string(serial) + "\n"; }

// With last 42: serial 42 or 43 is taken, 41 is not.
bool IsSerialAccepted(std::uint64_t serial, bool haveLast, std::uint64_t last) { return !haveLast || serial >= last; }

std::string& UpdatePublicKey() {
    // A function-local static: empty until assigned, shared by every caller through the returned
    // reference.
    static std::string key;
    return key;
}

std::string HexText(const std::uint8_t* bytes, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first: 0xA7 gives "a7".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}
