// The publication key: ECDSA P-256 with SHA-256 (OpenSSL's libcrypto). The private key stays
// with the portal team (PEM, mode 0600); the launcher is built with the public point.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "update/publication.h"

// Makes a new key pair: the private key as PEM in privatePath (mode 0600), the public key as
// the 65-byte uncompressed point in hex, one line, in publicPath. Neither file may exist.
bool GenerateKeyPair(const std::string& privatePath, const std::string& publicPath, std::string& error);

class CSigningKey {
public:
    CSigningKey();
    ~CSigningKey();
    CSigningKey(const CSigningKey&) = delete;
    CSigningKey& operator=(const CSigningKey&) = delete;

    // Reads a PEM private key; it must be a P-256 key.
    bool Load(const std::string& privatePath, std::string& error);
    bool Loaded() const;

    // The signature over SHA-256 of bytes, r || s (the signature file's form, not DER).
    bool Sign(std::string_view bytes, PublicationSignature& signature) const;
    // True when signature is this key's over bytes.
    bool Verify(std::string_view bytes, const PublicationSignature& signature) const;
    // The public point in hex (130 digits, 04...), as keygen writes it.
    std::string PublicHex() const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

// The signature file's text: 128 lower-case hex digits and "\n".
std::string SignatureFileText(const PublicationSignature& signature);
