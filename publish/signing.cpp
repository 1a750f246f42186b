/*
 * Wraps libcrypto for the publication key. GenerateKeyPair makes a P-256 pair and writes the PEM
 * private key and the hex public point to two files that must not exist yet. CSigningKey holds one
 * loaded key behind Key, so the header needs no OpenSSL types, and Sign, Verify and PublicHex act
 * on whatever key Load last set. Sign turns OpenSSL's DER signature into the fixed 64-byte r || s
 * form, and Verify rebuilds DER from that form before checking, so both meet on the same bytes.
 */
#include "publish/signing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "publish/file_io.h"

namespace {

// Deleter that lets UniquePkey free the key with EVP_PKEY_free on every return path.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using UniquePkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using UniqueMdContext = std::unique_ptr<EVP_MD_CTX, MdContextFree>;

// Deleter for the ECDSA_SIG that Sign parses and Verify builds.
struct SigFree {
    void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};

// True only for an EC key whose group name is "prime256v1", OpenSSL's name for P-256; an RSA key
// or any other curve gives false.
bool IsP256(EVP_PKEY* key) {
    char group[64] = {};
    std::size_t length = 0;
    return EVP_PKEY_get_base_id(key) == EVP_PKEY_EC &&
           EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) == 1 &&
           std::strcmp(group, "prime256v1") == 0;
}

// The uncompressed point is 0x04 followed by 32-byte x and 32-byte y, 65 bytes or 130 hex digits;
// any other length gives "", which callers treat as failure.
std::string PublicPointHex(EVP_PKEY* key) {
    unsigned char* point = nullptr;
    const std::size_t length = EVP_PKEY_get1_encoded_public_key(key, &point);
    std::string hex = length == 65 ? HexText(point, length) : std::string();
    OPENSSL_free(point);
    return hex;
}

// Creates path exclusively with mode and writes text; false (nothing left behind) on any failure.
bool WriteNewFile(const std::string& path, mode_t mode, const std::string& text, std::string& error) {
    // O_CREAT | O_EXCL makes the open fail when the name already exists, so an existing key file
    // is never truncated.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd) {
        error = path +
                (errno == EEXIST ? ": exists; a key is never overwritten" : ": cannot be created: " + ErrnoText(errno));
        return false;
    }
    // The mode given to open is cut by the umask; fchmod sets it exactly, e.g. 0644 even under a
    // umask of 077.
    bool ok = ::fchmod(fd.get(), mode) == 0;
    // write may take fewer bytes than asked, so the loop goes on from at; a return of 0 or -1
    // stops it with ok false.
    for (std::size_t at = 0; ok && at < text.size();) {
        const ssize_t wrote = ::write(fd.get(), text.data() + at, text.size() - at);
        ok = wrote > 0;
        if (ok) at += static_cast<std::size_t>(wrote);
    }
    // fsync and close run even after a failed write, so the descriptor is always released.
    ok = ::fsync(fd.get()) == 0 && ok;
    ok = ::close(fd.release()) == 0 && ok;
    // The partial file is removed; otherwise O_EXCL would refuse the next keygen run.
    if (!ok) {
        error = path + ": cannot be written: " + ErrnoText(errno);
        ::unlink(path.c_str());
    }
    return ok;
}

}  // namespace

struct CSigningKey::Key {
    UniquePkey key;
};

bool GenerateKeyPair(const std::string& privatePath, const std::string& publicPath, std::string& error) {
    struct stat info;
    // Both paths are checked before any key is made; lstat also counts a dangling symbolic link as
    // existing.
    for (const std::string* path : {&privatePath, &publicPath}) {
        if (::lstat(path->c_str(), &info) == 0) {
            error = *path + ": exists; a key is never overwritten";
            return false;
        }
    }
    UniquePkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) {
        error = "no key could be generated";
        return false;
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new(BIO_s_mem()), &BIO_free);
    // No cipher is given, so the PEM is unencrypted and only the file's mode 0600 limits who can
    // read it.
    if (!pem || PEM_write_bio_PrivateKey(pem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        error = "the private key could not be encoded";
        return false;
    }
    char* data = nullptr;
    // data points into the BIO's own buffer; it is copied into privateText before pem frees it.
    const long length = BIO_get_mem_data(pem.get(), &data);
    const std::string privateText(data, static_cast<std::size_t>(length));
    const std::string publicHex = PublicPointHex(key.get());
    if (publicHex.empty()) {
        error = "the public key could not be encoded";
        return false;
    }
    // The private file is written first; when the public one fails, the private one is unlinked so
    // neither remains and keygen can run again.
    if (!WriteNewFile(privatePath, 0600, privateText, error)) return false;
    if (!WriteNewFile(publicPath, 0644, publicHex + "\n", error)) {
        ::unlink(privatePath.c_str());
        return false;
    }
    return true;
}

CSigningKey::CSigningKey() : m_key(new Key) {}
CSigningKey::~CSigningKey() = default;

bool CSigningKey::Loaded() const {
    return m_key->key != nullptr;
}

bool CSigningKey::Load(const std::string& privatePath, std::string& error) {
    std::FILE* file = std::fopen(privatePath.c_str(), "rb");
    if (!file) {
        error = privatePath + ": cannot be read: " + ErrnoText(errno);
        return false;
    }
    UniquePkey key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
    std::fclose(file);
    // A file that is not PEM and a key on the wrong curve get the same message.
    if (!key || !IsP256(key.get())) {
        error = privatePath + ": is no P-256 private key in PEM form (make one with publish keygen)";
        return false;
    }
    // A failed Load leaves any key loaded earlier in place.
    m_key->key = std::move(key);
    return true;
}

bool CSigningKey::Sign(std::string_view bytes, PublicationSignature& signature) const {
    UniqueMdContext context(EVP_MD_CTX_new());
    std::size_t length = 0;
    // The first EVP_DigestSign, with no output buffer, only reports the largest DER length this
    // key can produce.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, m_key->key.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size()) != 1)
        return false;
    std::string der(length, '\0');
    // The second call writes the DER and sets length to its real size, which can be shorter than
    // the first estimate; der is parsed with that length.
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(&der[0]), &length,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
        return false;
    // OpenSSL gives DER (a SEQUENCE of two INTEGERs); the launcher's bcrypt takes r and s as two
    // 32-byte big-endian numbers back to back.
    const unsigned char* at = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<ECDSA_SIG, SigFree> parsed(d2i_ECDSA_SIG(nullptr, &at, static_cast<long>(length)));
    if (!parsed) return false;
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(parsed.get(), &r, &s);
    // BN_bn2binpad left-pads with zeros, so an r of 31 bytes becomes one 0x00 and its 31 bytes; a
    // number needing more than 32 bytes gives -1 and Sign returns false.
    return BN_bn2binpad(r, signature.data(), 32) == 32 && BN_bn2binpad(s, signature.data() + 32, 32) == 32;
}

bool CSigningKey::Verify(std::string_view bytes, const PublicationSignature& signature) const {
    std::unique_ptr<ECDSA_SIG, SigFree> sig(ECDSA_SIG_new());
    // Each half is read as 32 big-endian bytes, so leading zero bytes from Sign's padding read
    // back as the same number.
    BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
    BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes r and s only when it succeeds; otherwise they are freed here, and
    // BN_free of null does nothing.
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    // i2d_ECDSA_SIG allocates der because it starts null; it is freed once the check is done.
    const int length = i2d_ECDSA_SIG(sig.get(), &der);
    if (length <= 0) return false;
    UniqueMdContext context(EVP_MD_CTX_new());
    // EVP_DigestVerify returns 1 only for a matching signature; 0 for a mismatch and negative
    // values for errors both make good false.
    const bool good = context &&
                      EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, m_key->key.get()) == 1 &&
                      EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(length),
                                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
    OPENSSL_free(der);
    return good;
}

std::string CSigningKey::PublicHex() const {
    return PublicPointHex(m_key->key.get());
}

// 64 signature bytes become 128 hex digits, then one newline.
std::string SignatureFileText(const PublicationSignature& signature) {
    return HexText(signature.data(), signature.size()) + "\n";
}
