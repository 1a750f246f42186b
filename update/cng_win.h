// SHA-256 and ECDSA P-256 verification with Windows' own cryptography (bcrypt.dll, Vista on).
// The DLL is loaded at run time from the system folder only and its functions looked up by name:
// the program imports nothing from it, so no bcrypt.dll placed beside it is ever loaded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "update/gzip.h"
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

// Hashes bytes as they are written to a file that must come out as expected: Take refuses the
// first byte past the signed size, Matches tells at the end whether size and digest are right.
// Given to GunzipFile for a gzip body, it sees the inflated bytes.
class CDigestCheck : public InflatedBytesObserver {
public:
    explicit CDigestCheck(const FileDigest& expected) : m_expected(expected), m_size(expected.size) {}
    bool Take(const void* data, std::size_t size) override { return m_size.Take(size) && m_hash.Update(data, size); }
    bool Matches();

private:
    FileDigest m_expected;
    SignedSizeGuard m_size;
    CCngSha256 m_hash;
};

// True when the file at path has exactly the size and SHA-256 of expected (one read of it).
bool FileMatchesDigest(const std::string& path, const FileDigest& expected);

// True when signature is key's ECDSA P-256 signature over SHA-256 of the file's bytes.
bool VerifyFileSignature(const std::string& path, const PublicationKey& key, const PublicationSignature& signature);
