// SHA-256 and ECDSA P-256 verification with Windows' own cryptography (bcrypt.dll, Vista on).
// The DLL is loaded at run time from the system folder only and its functions looked up by name:
// the program imports nothing from it, so no bcrypt.dll placed beside it is ever loaded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "update/publication.h"

// One SHA-256 over bytes given in pieces. Ready() is false when bcrypt cannot be had; Update and
// Finish then fail.
class CCngSha256 {
public:
    CCngSha256();
    ~CCngSha256();
    CCngSha256(const CCngSha256&) = delete;
    CCngSha256& operator=(const CCngSha256&) = delete;

    bool Ready() const { return m_hash != nullptr; }
    bool Update(const void* data, std::size_t size);
    // The digest of everything given; the object is used up.
    bool Finish(Sha256Digest& digest);

private:
    void* m_hash = nullptr;  // BCRYPT_HASH_HANDLE
};

// True when the file at path has exactly the size and SHA-256 of expected (one read of it).
bool FileMatchesDigest(const std::string& path, const FileDigest& expected);

// True when signature is key's ECDSA P-256 signature over SHA-256 of the file's bytes.
bool VerifyFileSignature(const std::string& path, const PublicationKey& key, const PublicationSignature& signature);
