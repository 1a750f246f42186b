// The decisions of the file fetcher, over three small interfaces: a transport that opens one
// request and reads its body, the local files a transfer writes, and an observer that hears what
// the user is shown. Which URL is asked (variant first, the secondary once the primary failed),
// when a transfer starts over, how long a slow or failing body is waited for, and what counts as
// a complete file are decided here; the Windows side only moves bytes. No Windows calls here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/report_messages.h"
#include "update/fetcher.h"
#include "update/fetcher_rules.h"
#include "update/gzip.h"
#include "update/publication.h"

// One request as the transport is to make it.
struct FetchRequest {
    std::string url;
    std::string hostHeader;             // "host:<name>", the extra header line
    unsigned connectTimeoutMs = 0;      // for the connect phase only, from when connecting starts
    unsigned receiveTimeoutMs = 0;      // for the answer's head, and for each read of the body
    unsigned long long rangeFrom = 0;   // > 0: ask for the bytes from here on (ResumeRangeLine)
};

// What the answer's head said.
struct FetchAnswer {
    unsigned status = 0;     // 200, 404, ...
    bool hasLength = false;  // a Content-Length could be read as a number
    uint32_t length = 0;     // that number
    std::string contentRange;  // the Content-Range header as received; empty when there was none
};

enum class FetchOpen { Opened, NoSession, Failed };
enum class FetchRead { Data, End, Reset, Failed };

// One request at a time. Open is followed by Close before the next Open (Close may also be
// called when nothing is open).
class FetchTransport {
public:
    virtual ~FetchTransport() = default;
    // NoSession: no connection to the network could be set up at all; Failed: the request could
    // not be sent or its answer's head did not arrive (connect or receive time-out included).
    virtual FetchOpen Open(const FetchRequest& request, FetchAnswer& answer) = 0;
    // Reads at most `room` bytes of the body that have already arrived, waiting only while none
    // have (within the receive time-out). Data with got >= 1; End when the body is over; Reset
    // when the peer cut the connection; Failed for any other failure (a time-out included).
    virtual FetchRead Read(char* buffer, std::size_t room, std::size_t& got) = 0;
    virtual void Close() = 0;
};

// The local files of a transfer.
class FetchFiles {
public:
    virtual ~FetchFiles() = default;
    // Creates the missing folders of path; the position of its last separator, negative on failure.
    virtual int CreateFolders(const std::string& path) = 0;
    // Creates (or empties) the transfer file and keeps it open for appending.
    virtual bool CreateTransfer(const std::string& path) = 0;
    // False unless every byte reached the open transfer file.
    virtual bool Append(const char* data, std::size_t size) = 0;
    // Empties the open transfer file; the next Append writes at its start.
    virtual bool RewindTransfer() = 0;
    // Closes the open transfer file; false when its last bytes could not be written.
    virtual bool FinishTransfer() = 0;
    // Closes the open transfer file, if any, without further checks.
    virtual void CloseTransfer() = 0;
    // The first bytes of a file (at most `room`); false when it cannot be read.
    virtual bool ReadHead(const std::string& path, unsigned char* head, std::size_t room, std::size_t& length) = 0;
    // GunzipFile's contract.
    virtual int Gunzip(const std::string& source, const std::string& target) = 0;
    // The same, each inflated piece shown to observer before it is written
    // (kGunzipStoppedByObserver when it refuses one). Files that cannot show the pieces refuse: a
    // signed file then fails.
    virtual int Gunzip(const std::string& /*source*/, const std::string& /*target*/,
                       InflatedBytesObserver& /*observer*/) {
        return kGunzipStoppedByObserver;
    }
    // Puts the complete file in place of target so that a crash leaves one of the two whole.
    virtual bool PutInPlace(const std::string& complete, const std::string& target) = 0;
    virtual void Remove(const std::string& path) = 0;
};

// What the user is shown. Each call returns once it was shown (the window reads the record only
// during the call).
class FetchObserver {
public:
    virtual ~FetchObserver() = default;
    virtual void Status(const std::string& text) = 0;
    virtual void Progress(const StarterProgressInfo& info) = 0;
    virtual void FileDone(const std::string& name, int tag) = 0;
};

// Tick counts in milliseconds (they may wrap) and waiting.
// SHA-256 of the bytes of one file, given in pieces (bcrypt on Windows).
class FetchHash {
public:
    virtual ~FetchHash() = default;
    // Starts a new digest; false when none can be made.
    virtual bool Start() = 0;
    virtual bool Add(const void* data, std::size_t size) = 0;
    virtual bool Finish(Sha256Digest& digest) = 0;
};

// What a file of a signed publication must come out as: counts its bytes against the signed size
// (refusing the first piece past it) and hashes them.
class SignedFileCheck : public InflatedBytesObserver {
public:
    SignedFileCheck(FetchHash& hash, const FileDigest& expected)
        : m_hash(hash), m_expected(expected), m_size(expected.size), m_started(hash.Start()) {}
    bool Take(const void* data, std::size_t size) override {
        return m_started && m_size.Take(size) && m_hash.Add(data, size);
    }
    // Every byte there and the digest right; uses the hash up.
    bool Matches() {
        Sha256Digest digest;
        return m_started && m_size.Complete() && m_hash.Finish(digest) && digest == m_expected.sha256;
    }

private:
    FetchHash& m_hash;
    const FileDigest& m_expected;
    SignedSizeGuard m_size;
    bool m_started;
};

class FetchClock {
public:
    virtual ~FetchClock() = default;
    virtual uint32_t NowMs() = 0;
    virtual void Sleep(unsigned ms) = 0;
};

// One FetchFile call: FetchFile's contract, with the process-wide servers and use-secondary
// switch passed in. The retry budgets are those of one call: make a new engine per call.
class FetchEngine {
public:
    FetchEngine(FetchTransport& transport, FetchFiles& files, FetchObserver& observer, FetchClock& clock,
                const UpdateServers& servers, int& useSecondary, const FetchLimits& limits = FetchLimits());

    // expected: a file of a signed publication, checked with the hash given to VerifyWith (without
    // one, such a fetch fails). Its bytes are hashed as they are written (after gunzip when the
    // body is gzip), and the first byte past the signed size ends the body or the inflation.
    FetchResult Fetch(const std::string& localPath, const std::string& primaryUrl, const std::string& secondaryUrl,
                      int tag, int noVariant, const FileDigest* expected = nullptr);
    void VerifyWith(FetchHash& hash) { m_hash = &hash; }

private:
    // After one request: the file is complete or failed for good, or the fetch goes on from the
    // start on the secondary, or on the same server after a reset.
    enum class Next { Done, FallBack, Restart };

    FetchResult Attempt(const std::string& localPath, const std::string& primaryUrl, const std::string& secondaryUrl,
                        int tag, const FileDigest* expected, Next& next);
    // Reads one answer's body into the transfer file, which holds `held` bytes before and after.
    // kFetchOk with cut false: the body is complete; with cut true: it broke off before its
    // length (a reset, or an early end). Anything else ends the fetch. A signed file that does
    // not start like gzip is checked by plainCheck as it is written (made at its first bytes).
    FetchResult ReceiveBody(StarterProgressInfo& info, unsigned long long& held, bool& cut,
                            const FileDigest* expected, std::optional<SignedFileCheck>& plainCheck);

    FetchTransport& m_transport;
    FetchFiles& m_files;
    FetchObserver& m_observer;
    FetchClock& m_clock;
    const UpdateServers& m_servers;
    int& m_useSecondary;
    const FetchLimits m_limits;
    FetchRetryBudget m_budget;
    FetchHash* m_hash = nullptr;
    std::vector<char> m_buffer;
};
