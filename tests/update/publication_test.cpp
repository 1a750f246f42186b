// The byte-level texts of a signed publication as the launcher reads them: the digest comment,
// the signature file, the publication line, the serial state and its rule, the key, the
// launcher line, and the size guard that stops a body or a decompression at the signed size.
#include "update/publication.h"

#include <gtest/gtest.h>

#include <string>

#include "update/manifest_directive.h"
#include "update/manifest_line.h"

namespace {

// The upper half of this hex text is in upper case, so a parse that reads it shows that both
// letter cases are taken, and the checks on the first byte (0x00) and last byte (0xFF) tie the
// text to byte order.
const std::string kHex64 = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

// Each row is a manifest line whose token SHA becomes a full sha256 field before parsing. A line
// with no comment, or with a comment that does not start with the digest, gives None. A comment
// that starts like a digest but breaks the exact form "sha256=<64 hex> size=<decimal within 64
// bits>" gives Malformed.
TEST(Publication, DigestCommentTable) {
    struct Row {
        const char* line;
        DigestComment expected;
        std::uint64_t size;
    };
    // A full 32-byte digest, written the way the comment form spells it.
    const std::string sha = "sha256=" + kHex64;
    const Row rows[] = {
        {"file: 7 data/a.dat", DigestComment::None, 0},
        {"file: 7 data/a.dat # note", DigestComment::None, 0},
        {"file: 7 data/a.dat #", DigestComment::None, 0},
        {"include common: maps # sha256=", DigestComment::Malformed, 0},
        {"file: 7 a # sha256=00 size=1", DigestComment::Malformed, 0},             // short digest
        {"file: 7 a # sha256=zz size=1", DigestComment::Malformed, 0},
        {"file: 7 a # sha256=SHA size=1", DigestComment::Malformed, 0},
        {"file: 7 a # SHA size=-1", DigestComment::Malformed, 0},                  // sign
        {"file: 7 a # SHA size=18446744073709551616", DigestComment::Malformed, 0},  // 2^64
        {"file: 7 a # SHA size=12 extra", DigestComment::Malformed, 0},
        {"file: 7 a # SHA", DigestComment::Malformed, 0},
        {"file: 7 a # SHA size=", DigestComment::Malformed, 0},
        {"file: 7 a # SHA size=1 # again", DigestComment::Malformed, 0},
        {"file: 7 a # SHA size=12", DigestComment::Valid, 12},
        {"file: 7 a #SHA\tsize=12\r", DigestComment::Valid, 12},
        {"file: 7 a # SHA size=18446744073709551615", DigestComment::Valid, UINT64_MAX},
        {"file: 7 a # SHA size=0", DigestComment::Valid, 0},
    };
    for (const Row& row : rows) {
        std::string line = row.line;
        // The search starts again from the front after each replacement, and it still ends because
        // the inserted text holds no upper-case "SHA".
        for (std::size_t at; (at = line.find("SHA")) != std::string::npos;) line.replace(at, 3, sha);
        FileDigest digest;
        // 99 is a marker: a refused line must not write to the digest, so the size must still read
        // 99 afterwards.
        digest.size = 99;
        EXPECT_EQ(ParseDigestComment(line, digest), row.expected) << line;
        if (row.expected == DigestComment::Valid) {
            EXPECT_EQ(digest.size, row.size) << line;
            EXPECT_EQ(digest.sha256[0], 0x00);
            EXPECT_EQ(digest.sha256[31], 0xFF);
            // The writer's output is compared with HexText rather than with the parsed line,
            // because the input used mixed case, a tab and a CR, which the writer does not
            // reproduce.
            EXPECT_EQ(DigestCommentText(digest), "sha256=" + HexText(digest.sha256.data(), 32) + " size=" +
                                                     std::to_string(row.size));
        } else {
            EXPECT_EQ(digest.size, 99u) << "a refused comment leaves the digest alone: " << line;
        }
    }
    // The interpreter cuts a line at its first NUL; what follows is no comment.
    FileDigest digest;
    // Passing an explicit length keeps the embedded NUL, which the C-string constructor would stop
    // at, so the digest text really sits after the cut.
    EXPECT_EQ(ParseDigestComment(std::string("file: 7 a\0# ", 13) + sha + " size=12", digest), DigestComment::None);
}

// Old launchers and existing histories must see exactly the lines they always saw: the digest
// goes with the comment, under the interpreter's own normaliser and directive reader.
TEST(Publication, DigestCommentNormalisesAwayLikeAnyComment) {
    FileDigest digest;
    digest.size = 1234;
    digest.sha256.fill(0xAB);
    // These cover a file line, an include line, and a file line with the largest 32-bit number and
    // a blank inside its name.
    for (const std::string bare : {"file: 7 data/a.dat", "include common: maps", "file: 4294967295 x/y z.pack"}) {
        std::string signedLine = bare + " # " + DigestCommentText(digest);
        std::string plain = bare;
        // The current normaliser must strip the whole digest comment, so a signed line becomes
        // byte-for-byte the bare line that old launchers compare.
        PrepareManifestLine(signedLine);
        PrepareManifestLine(plain);
        EXPECT_EQ(signedLine, plain);
        EXPECT_EQ(signedLine, bare);
        // History entries may hold extra blanks before the '#' and a trailing CR.
        // NormaliseManifestLine must remove both as well as the comment.
        std::string history = bare + "   # " + DigestCommentText(digest) + "\r";
        NormaliseManifestLine(history);
        EXPECT_EQ(history, bare);
        EXPECT_EQ(ParseManifestLine(signedLine).directive, ParseManifestLine(bare).directive);
    }
}

// Only the form "exactly 128 hex digits, then nothing, one LF or one CRLF" is accepted. Any other
// whitespace, length or character refuses the whole text.
TEST(Publication, SignatureFileIs128HexDigitsAndOneLineEnd) {
    const std::string hex128 = kHex64 + kHex64;
    PublicationSignature signature{};
    // Each attempt refills the signature with 0x55, so a later check can tell whether the parse
    // wrote to it.
    for (const std::string& good : {hex128, hex128 + "\n", hex128 + "\r\n"}) {
        signature.fill(0x55);
        EXPECT_TRUE(ParseSignatureText(good, signature)) << good;
        EXPECT_EQ(signature[0], 0x00);
        EXPECT_EQ(signature[63], 0xFF);
    }
    // Refused forms: empty text, 127 digits, 129 digits, a leading or trailing blank, two line
    // ends, a lone CR, a non-hex last digit, and 132 digits with extra digits in front.
    for (const std::string& bad : {std::string(), hex128.substr(1), hex128 + "0", " " + hex128, hex128 + " ",
                                  hex128 + "\n\n", hex128 + "\r", hex128.substr(0, 127) + "g",
                                  "3044" + hex128}) {
        signature.fill(0x55);
        EXPECT_FALSE(ParseSignatureText(bad, signature)) << bad;
        // A refused text leaves the output untouched.
        EXPECT_EQ(signature[0], 0x55);
    }
}

// The key is 65 bytes: the prefix 04 followed by two 32-byte halves. Prefixes 02 and 03, a short
// key, and even one trailing newline are all refused, unlike the signature file.
TEST(Publication, PublicKeyIsAnUncompressedPoint) {
    PublicationKey key{};
    const std::string point = "04" + kHex64 + kHex64;
    EXPECT_TRUE(ParsePublicKeyHex(point, key));
    EXPECT_EQ(key[0], 0x04);
    EXPECT_EQ(key[64], 0xFF);
    EXPECT_FALSE(ParsePublicKeyHex("02" + kHex64 + kHex64, key));  // compressed form
    EXPECT_FALSE(ParsePublicKeyHex("03" + kHex64, key));
    EXPECT_FALSE(ParsePublicKeyHex(point + "\n", key));
    EXPECT_FALSE(ParsePublicKeyHex("", key));
}

// The publication line must be exactly "# publication N". Only a trailing CR may follow the
// decimal N, and N must fit 64 bits.
TEST(Publication, PublicationLineAndSerialState) {
    std::uint64_t serial = 0;
    EXPECT_TRUE(ParsePublicationLine("# publication 42", serial));
    EXPECT_EQ(serial, 42u);
    EXPECT_TRUE(ParsePublicationLine("# publication 18446744073709551615\r", serial));
    EXPECT_EQ(serial, UINT64_MAX);
    EXPECT_EQ(PublicationLineText(42), "# publication 42");
    for (const char* bad : {"", "# publication", "# publication ", "# publication -1", "# publication 1 ",
                            "#publication 1", " # publication 1", "# publication 18446744073709551616",
                            "# publication 0x10", "# wejscie-g.cfg: written by publish"}) {
        // 7 is a marker showing that a refused line does not touch the serial.
        serial = 7;
        EXPECT_FALSE(ParsePublicationLine(bad, serial)) << bad;
        EXPECT_EQ(serial, 7u);
    }

    // The serial state is written as the decimal number plus one LF. Reading accepts it with or
    // without that single LF, but refuses blanks, signs and a second LF.
    EXPECT_EQ(SerialStateText(42), "42\n");
    EXPECT_TRUE(ParseSerialState("42\n", serial));
    EXPECT_EQ(serial, 42u);
    EXPECT_TRUE(ParseSerialState("42", serial));
    for (const char* bad : {"", "\n", "x", "4 2", "-1", "42\n\n"}) EXPECT_FALSE(ParseSerialState(bad, serial)) << bad;
}

// A candidate is refused only when an earlier serial exists and the candidate is below it. An
// equal serial passes, so a repeated run of the same publication still goes through.
TEST(Publication, SerialRuleRefusesOnlyALowerSerial) {
    EXPECT_TRUE(IsSerialAccepted(0, false, 0));
    EXPECT_TRUE(IsSerialAccepted(5, false, 99));  // nothing accepted yet: "last" means nothing
    EXPECT_TRUE(IsSerialAccepted(5, true, 5));    // the same publication again
    EXPECT_TRUE(IsSerialAccepted(6, true, 5));
    EXPECT_FALSE(IsSerialAccepted(4, true, 5));
    // The comparison is plain unsigned: 0 is below UINT64_MAX, with nothing wrapping.
    EXPECT_FALSE(IsSerialAccepted(0, true, UINT64_MAX));
}

TEST(Publication, LauncherLineNamesTheLauncherAndItsDigest) {
    FileDigest digest;
    digest.size = 77;
    digest.sha256.fill(0x12);
    const std::string line = LauncherLineText("rudedav-e/rudedav-e.exe", digest);
    std::string hex;
    for (int i = 0; i < 32; ++i) hex += "12";
    EXPECT_EQ(line, "# launcher rudedav-e/rudedav-e.exe sha256=" + hex + " size=77");
    FileDigest read;
    // The line must name exactly the expected launcher path. An empty expected name, a leading
    // blank, trailing text or a missing digest all refuse it, while a trailing CR is allowed.
    EXPECT_TRUE(ParseLauncherLine(line, "rudedav-e/rudedav-e.exe", read));
    EXPECT_TRUE(read == digest);
    EXPECT_TRUE(ParseLauncherLine(line + "\r", "rudedav-e/rudedav-e.exe", read));
    EXPECT_FALSE(ParseLauncherLine(line, "other/other.exe", read));
    EXPECT_FALSE(ParseLauncherLine(line, "", read));
    EXPECT_FALSE(ParseLauncherLine(" " + line, "rudedav-e/rudedav-e.exe", read));
    EXPECT_FALSE(ParseLauncherLine(line + " x", "rudedav-e/rudedav-e.exe", read));
    EXPECT_FALSE(ParseLauncherLine("# launcher rudedav-e/rudedav-e.exe", "rudedav-e/rudedav-e.exe", read));
}

// Take(n) counts n only when count + n stays within the limit. A refused take counts nothing, and
// Complete means the count equals the limit.
TEST(Publication, SizeGuardStopsAtTheSignedSize) {
    SignedSizeGuard guard(10);
    EXPECT_TRUE(guard.Take(4));
    EXPECT_FALSE(guard.Complete());
    EXPECT_FALSE(guard.Take(7));  // would pass 10: refused whole, nothing counted
    EXPECT_EQ(guard.Count(), 4u);
    EXPECT_TRUE(guard.Take(6));
    EXPECT_TRUE(guard.Complete());
    EXPECT_FALSE(guard.Take(1));
    // Taking zero at the limit is allowed, because 10 + 0 does not pass 10.
    EXPECT_TRUE(guard.Take(0));
    SignedSizeGuard huge(UINT64_MAX);
    EXPECT_TRUE(huge.Take(UINT64_MAX));
    // A naive UINT64_MAX + 1 would wrap to 0 and pass, but the guard refuses it.
    EXPECT_FALSE(huge.Take(1));  // no wrap-around
}

}  // namespace
