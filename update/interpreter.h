// The update manifest interpreter: one pass over a manifest brings a game set up to date. The
// directive semantics live here, free of Windows; every effect outside the pass (fetching,
// unpacking, files, reports) goes through a GameSetHost, so the same pass runs against the
// servers in the program and against memory in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "update/history.h"
#include "update/manifest_reader.h"
#include "update/publication.h"
#include "update/safe_name.h"

// The inputs of one pass.
struct GameSetRequest {
    std::string destFolder;        // the game set's folder, ending in a separator
    std::string primaryBaseUrl;    // ends in "/g/"
    std::string secondaryBaseUrl;  // ends in "/g/"; empty: no secondary server
    std::string manifestName;      // without ".cfg"
    int reportTag = 0;             // passed on in "ena:" reports and to included manifests
    int gateThreshold = 0;         // "ena:" gate; 0: none
    std::string extensions;        // ";"-separated defined extensions
    std::string starterName;       // names the starter's ".ver" and ".nv" files
    unsigned ansiCodePage = kAnyAnsiCodePage;  // the process's (GetACP): device names are judged in it
    // Hex of the deployment's public key (publication.h). Empty: nothing is verified, as before
    // publications were signed. Set: the top manifest must carry a good signature and a serial
    // not below the last accepted, and every fetched file and included manifest must match the
    // digest on its line; whatever does not fails like a fetch that failed.
    std::string publicKey;
};

// What a pass needs from outside. Paths are full local paths; URLs are base URL + relative name.
class GameSetHost {
public:
    virtual ~GameSetHost() = default;
    // Fetches a file (the fetcher's report tag -1, compressed variants allowed): 0 or negative.
    virtual int Fetch(const std::string& localPath, const std::string& primaryUrl,
                      const std::string& secondaryUrl) = 0;
    // Unpacks a pack archive into folder; the outcome is not the pass's business.
    virtual void Unpack(const std::string& folder, const std::string& archivePath) = 0;
    // Deletes a file; the outcome is not examined.
    virtual void RemoveFile(const std::string& path) = 0;
    virtual bool PathExists(const std::string& path) = 0;
    // The file's lines as text, or null when it cannot be opened for reading.
    virtual std::unique_ptr<LineSource> OpenText(const std::string& path) = 0;
    // Appends the history's normalised, non-empty lines; true also when there is no history,
    // false when it exists but cannot be read (LoadHistory).
    virtual bool LoadHistory(const std::string& hisPath, std::vector<std::string>& entries) = 0;
    // kHistoryWritten also when it could not be put in place (the previous history then stays in
    // force); see WriteHistory.
    virtual HistoryWriteResult WriteHistory(const std::string& hisPath, const std::vector<std::string>& entries) = 0;
    // Puts newPath in place of target (delete-then-rename end state); not examined.
    virtual void PutFileInPlace(const std::string& newPath, const std::string& target) = 0;
    // The installed starter's version number (ReadStarterVersion): 0 when there is none.
    virtual std::uint32_t ReadStarterVersion(const std::string& destFolder, const std::string& starter) = 0;
    virtual void Trace(const std::string& line) = 0;
    // WM_STARTER_ENA with the report tag and the "ena:" value.
    virtual void ReportEna(int tag, int value) = 0;

    // Signed publications only. A host that cannot verify keeps these defaults, which refuse.
    // Fetch, but put the file in place only when its bytes (after gunzip) have exactly the size
    // and SHA-256 of expected; a mismatch fails like a failed transfer (non-zero), target untouched.
    virtual int FetchVerified(const std::string& /*localPath*/, const std::string& /*primaryUrl*/,
                              const std::string& /*secondaryUrl*/, const FileDigest& /*expected*/) {
        return -1;
    }
    // True when the file at path has exactly the size and SHA-256 of expected.
    virtual bool FileMatches(const std::string& /*path*/, const FileDigest& /*expected*/) { return false; }
    // True when signature is the key's ECDSA P-256 signature over SHA-256 of the file's bytes.
    virtual bool VerifySignature(const std::string& /*path*/, const PublicationKey& /*key*/,
                                 const PublicationSignature& /*signature*/) {
        return false;
    }
    // The whole file when it exists, can be read and holds at most limit bytes.
    virtual bool ReadSmallFile(const std::string& /*path*/, std::size_t /*limit*/, std::string& /*bytes*/) {
        return false;
    }
    // Replaces path with bytes so that a crash leaves the old or the new content, never neither.
    virtual bool WriteSmallFile(const std::string& /*path*/, const std::string& /*bytes*/) { return false; }
};

// The results of a pass that did not stop on a line. The numbers travel in
// WM_STARTER_UPDATE_ERROR and inside the codes of failed includes, so they never change; they
// share numbers with FetchResult and HistoryWriteResult but not meanings.
enum PassResult : int {
    kPassOk = 0,                // processed, or stopped by "ena:"
    kPassNotFetched = -1,       // manifest not fetched, or refused (signature, serial, key)
    kPassUnreadable = -2,       // fetched manifest unreadable, history not written, out of memory
    kPassStateUnreadable = -3,  // history, local manifest or serial state unreadable or not
                                // written, or the temporary history not created
    kPassIncludeRefused = -4,   // the included result of an include too deep or on a cycle
};

// The codes of a failed line n, composed from these: kPassFileLineBase - n when the "file:" line
// n failed, or the "file:", "include common:" or "unpack:" line n was refused or could not be held
// (kLongestTextLine); -r - kPassIncludeFactor * (n + kPassIncludeFactor) when the manifest
// included on line n returned r (FileLineFailure, IncludeLineFailure).
inline constexpr int kPassFileLineBase = -100;
inline constexpr int kPassIncludeFactor = 1000;

// Includes below the top manifest. A deeper "include common:", or one of a manifest that is
// already being processed further up (a cycle), fails its line, composed like any failed include
// with kPassIncludeRefused as the included result.
inline constexpr int kMaxIncludeDepth = 16;

// Runs one pass: a PassResult, or the code of a failed line (above). Never positive. Runs on the
// update worker thread.
int UpdateGameSetWith(GameSetHost& host, const GameSetRequest& request);

// The launcher file launcherName (relative, "rudedav-e/rudedav-e.exe") from the servers into
// localPath, for the install job when it cannot copy itself. Unsigned (no key): a plain fetch.
// Signed: the top manifest request.manifestName + ".cfg" and its signature are fetched beside
// localPath and checked, and the launcher must match the digest of the manifest's launcher line;
// a manifest without one fails the download. kLauncherOk, kLauncherRefused, or the FetchResult of
// a download that failed; the files fetched to check are gone afterwards.
enum LauncherResult : int {
    kLauncherOk = 0,
    kLauncherRefused = -1,  // no usable key, manifest not fetched or not signed, no launcher line
};
int FetchLauncherWith(GameSetHost& host, const GameSetRequest& request, const std::string& launcherName,
                      const std::string& localPath);

// The codes of a failed line, computed without overflow. A value that would not be a negative
// int (very long manifests, deep compositions) becomes INT_MIN: still a failure, never success.
int FileLineFailure(long long lineNumber);
int IncludeLineFailure(int includedResult, long long lineNumber);
