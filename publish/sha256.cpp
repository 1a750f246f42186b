#include "publish/sha256.h"

#include <openssl/evp.h>

#include <cstdlib>

struct CSha256::Context {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
};

namespace {
// libcrypto fails only without memory or with a broken installation; a digest that silently
// came out wrong would hand out wrong numbers, so the publisher stops instead.
void Require(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

CSha256::CSha256() : m_context(new Context) {
    Require(m_context->context != nullptr);
    Reset();
}

CSha256::~CSha256() = default;

void CSha256::Reset() {
    Require(EVP_DigestInit_ex(m_context->context, EVP_sha256(), nullptr) == 1);
}

void CSha256::Update(const void* data, std::size_t size) {
    if (size > 0) Require(EVP_DigestUpdate(m_context->context, data, size) == 1);
}

CSha256::Digest CSha256::Finish() {
    Digest digest;
    unsigned int length = 0;
    Require(EVP_DigestFinal_ex(m_context->context, digest.data(), &length) == 1 && length == digest.size());
    Reset();
    return digest;
}

std::string CSha256::Hex(std::string_view bytes) {
    CSha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return ToHex(hash.Finish());
}

std::string CSha256::ToHex(const Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}
