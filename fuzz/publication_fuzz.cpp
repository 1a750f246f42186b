// The texts of a signed publication as the launcher reads them from the servers and its disk:
// the digest comment of a manifest line, the signature file, the publication line, the
// launcher line, the serial state. Each is parsed; whatever is taken must write back to the
// same value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "update/manifest_directive.h"
#include "update/publication.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);

    FileDigest digest;
    const DigestComment comment = ParseDigestComment(raw, digest);
    if (comment == DigestComment::Valid) {
        FileDigest again;
        FUZZ_CHECK(ParseDigestComment("x #" + DigestCommentText(digest), again) == DigestComment::Valid);
        FUZZ_CHECK(again == digest);
        // A line with a digest reads exactly like the same line without its comment.
        std::string line(raw);
        std::string bare = line.substr(0, line.find('#'));
        PrepareManifestLine(line);
        PrepareManifestLine(bare);
        FUZZ_CHECK(line == bare);
    }

    PublicationSignature signature;
    if (ParseSignatureText(raw, signature)) {
        FUZZ_CHECK(size >= 128 && size <= 130);
        PublicationSignature again;
        FUZZ_CHECK(ParseSignatureText(HexText(signature.data(), signature.size()), again) && again == signature);
    }

    std::uint64_t serial = 0;
    if (ParsePublicationLine(raw, serial)) {
        std::uint64_t again = 0;
        FUZZ_CHECK(ParsePublicationLine(PublicationLineText(serial), again) && again == serial);
    }
    if (ParseSerialState(raw, serial)) {
        std::uint64_t again = 0;
        FUZZ_CHECK(ParseSerialState(SerialStateText(serial), again) && again == serial);
        FUZZ_CHECK(IsSerialAccepted(serial, true, serial));
    }

    if (ParseLauncherLine(raw, "rudedav-e/rudedav-e.exe", digest)) {
        FileDigest again;
        FUZZ_CHECK(ParseLauncherLine(LauncherLineText("rudedav-e/rudedav-e.exe", digest), "rudedav-e/rudedav-e.exe",
                                     again) &&
                   again == digest);
    }

    PublicationKey key;
    if (ParsePublicKeyHex(raw, key)) FUZZ_CHECK(size == 130 && key[0] == 0x04);
    return 0;
}
