/*
 * Loads bcrypt.dll from the system folder on first use, looks up its hash, key-import and verify
 * functions, and opens SHA-256 and ECDSA P-256 providers, all held in one static table for the
 * rest of the process. CCngSha256 wraps one bcrypt hash object fed in pieces, and HashFile streams
 * a file through it in 64 KiB reads while counting bytes. FileMatchesDigest compares the size and
 * digest; VerifyFileSignature imports the public key as an ECC blob and verifies the signature
 * over the file's digest. If any lookup or provider fails, the table reads as null and every hash
 * and check returns false.
 */
#include "update/cng_win.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "platform/handles.h"

namespace {

// The bcrypt functions this program uses, looked up once per process.
struct BcryptApi {
    decltype(&::BCryptOpenAlgorithmProvider) openAlgorithm = nullptr;
    decltype(&::BCryptCloseAlgorithmProvider) closeAlgorithm = nullptr;
    decltype(&::BCryptCreateHash) createHash = nullptr;
    decltype(&::BCryptHashData) hashData = nullptr;
    decltype(&::BCryptFinishHash) finishHash = nullptr;
    decltype(&::BCryptDestroyHash) destroyHash = nullptr;
    decltype(&::BCryptImportKeyPair) importKey = nullptr;
    decltype(&::BCryptDestroyKey) destroyKey = nullptr;
    decltype(&::BCryptVerifySignature) verify = nullptr;
    BCRYPT_ALG_HANDLE sha256 = nullptr;
    BCRYPT_ALG_HANDLE ecdsa = nullptr;
};

HMODULE LoadSystemBcrypt() {
    // Only the system folder is searched. Windows 7 without update KB2533623 knows no
    // LOAD_LIBRARY_SEARCH_SYSTEM32 and refuses the flag; the full path then does the same.
    HMODULE module = ::LoadLibraryExA("bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module) return module;
    char folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
    // Zero means the call failed, and a too-small buffer returns a size above MAX_PATH; the 12
    // spare bytes leave room for a backslash, the 10 characters of bcrypt.dll and the terminator.
    if (length == 0 || length >= MAX_PATH - 12) return nullptr;
    std::string path(folder, length);
    if (path.back() != '\\') path += '\\';
    path += "bcrypt.dll";
    return ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <typename Function>
bool Resolve(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    return function != nullptr;
}

BcryptApi LoadApi() {
    BcryptApi api;
    // Kept loaded for the rest of the process, like a static import would be.
    HMODULE module = LoadSystemBcrypt();
    // An empty table has null provider handles, which Bcrypt() reports as null.
    if (!module) return {};
    if (!Resolve(module, "BCryptOpenAlgorithmProvider", api.openAlgorithm) ||
        !Resolve(module, "BCryptCloseAlgorithmProvider", api.closeAlgorithm) ||
        !Resolve(module, "BCryptCreateHash", api.createHash) || !Resolve(module, "BCryptHashData", api.hashData) ||
        !Resolve(module, "BCryptFinishHash", api.finishHash) ||
        !Resolve(module, "BCryptDestroyHash", api.destroyHash) ||
        !Resolve(module, "BCryptImportKeyPair", api.importKey) ||
        !Resolve(module, "BCryptDestroyKey", api.destroyKey) ||
        !Resolve(module, "BCryptVerifySignature", api.verify))
        return {};
    if (!BCRYPT_SUCCESS(api.openAlgorithm(&api.sha256, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return {};
    if (!BCRYPT_SUCCESS(api.openAlgorithm(&api.ecdsa, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) {
        // The empty table returned below holds no handles, so the SHA-256 provider already opened
        // is closed here.
        api.closeAlgorithm(api.sha256, 0);
        return {};
    }
    return api;
}

// Null when bcrypt cannot be had: every check then fails.
const BcryptApi* Bcrypt() {
    // A function-local static is initialised once, thread-safely; a failed load is not tried
    // again.
    static const BcryptApi api = LoadApi();
    return api.sha256 && api.ecdsa ? &api : nullptr;
}

// Hashes a whole file; false when it cannot be read.
bool HashFile(const std::string& path, Sha256Digest& digest, std::uint64_t& size) {
    UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    CCngSha256 hash;
    std::vector<char> buffer(1 << 16);
    size = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
        // Zero bytes read on success is end of file; an empty file still gets a digest with size
        // 0.
        if (got == 0) break;
        if (!hash.Update(buffer.data(), got)) return false;
        size += got;
    }
    return hash.Finish(digest);
}

}  // namespace

CCngSha256::CCngSha256() {
    const BcryptApi* api = Bcrypt();
    BCRYPT_HASH_HANDLE hash = nullptr;
    // No hash object of our own: bcrypt allocates it (Windows 7 on).
    if (api && BCRYPT_SUCCESS(api->createHash(api->sha256, &hash, nullptr, 0, nullptr, 0, 0))) m_hash = hash;
}

CCngSha256::~CCngSha256() {
    // m_hash is only set when Bcrypt() was non-null, so the table is there to call through.
    if (m_hash) Bcrypt()->destroyHash(m_hash);
}

bool CCngSha256::Update(const void* data, std::size_t size) {
    if (!m_hash) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // Each bcrypt call takes a ULONG length, so large inputs go in 1 GiB pieces; 3 GiB takes
        // three calls.
        const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        if (!BCRYPT_SUCCESS(Bcrypt()->hashData(m_hash, const_cast<PUCHAR>(bytes), piece, 0))) return false;
        bytes += piece;
        size -= piece;
    }
    return true;
}

bool CCngSha256::Finish(Sha256Digest& digest) {
    if (!m_hash) return false;
    const bool done = BCRYPT_SUCCESS(Bcrypt()->finishHash(m_hash, digest.data(), digest.size(), 0));
    // The handle is released whether or not finishing worked, so a second Finish returns false.
    Bcrypt()->destroyHash(m_hash);
    m_hash = nullptr;
    return done;
}

bool FileMatchesDigest(const std::string& path, const FileDigest& expected) {
    Sha256Digest digest;
    std::uint64_t size = 0;
    // An unreadable file fails before any comparison; the size is compared before the digest.
    return HashFile(path, digest, size) && size == expected.size && digest == expected.sha256;
}

bool VerifyFileSignature(const std::string& path, const PublicationKey& key, const PublicationSignature& signature) {
    const BcryptApi* api = Bcrypt();
    if (!api) return false;
    Sha256Digest digest;
    std::uint64_t size = 0;
    if (!HashFile(path, digest, size)) return false;

    // BCRYPT_ECCPUBLIC_BLOB: the header, then X and Y (the point without its 04 prefix).
    unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64];
    // The blob's second field is the byte length of one coordinate: 32 for P-256.
    BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
    std::memcpy(blob, &header, sizeof header);
    std::memcpy(blob + sizeof header, key.data() + 1, 64);
    BCRYPT_KEY_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(api->importKey(api->ecdsa, nullptr, BCRYPT_ECCPUBLIC_BLOB, &handle, blob, sizeof blob, 0)))
        return false;
    // The verify call takes a non-const buffer, so a local copy is passed instead of the caller's
    // signature.
    PublicationSignature copy = signature;
    const NTSTATUS status = api->verify(handle, nullptr, digest.data(), digest.size(), copy.data(), copy.size(), 0);
    api->destroyKey(handle);
    // Only STATUS_SUCCESS counts; an invalid signature or any other error is false.
    return status == 0;
}
