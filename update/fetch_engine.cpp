#include "update/fetch_engine.h"

#include <cstring>
#include <optional>
#include <utility>

namespace {

// Closes the open request when a step ends, whichever way it ends.
class RequestGuard {
public:
    explicit RequestGuard(FetchTransport& transport) : m_transport(transport) {}
    RequestGuard(const RequestGuard&) = delete;
    RequestGuard& operator=(const RequestGuard&) = delete;
    ~RequestGuard() { m_transport.Close(); }

private:
    FetchTransport& m_transport;
};

// The transfer file of one attempt: removed when the attempt ends unless it was put in place, so
// no failure leaves it behind.
class TransferGuard {
public:
    TransferGuard(FetchFiles& files, std::string path) : m_files(files), m_strPath(std::move(path)) {}
    TransferGuard(const TransferGuard&) = delete;
    TransferGuard& operator=(const TransferGuard&) = delete;
    ~TransferGuard() { Discard(); }

    const std::string& Path() const { return m_strPath; }
    bool Create() { return m_bOwned = m_files.CreateTransfer(m_strPath); }
    // It became the target: nothing left to remove.
    void Keep() { m_bOwned = false; }
    void Discard() {
        m_files.CloseTransfer();
        if (m_bOwned) m_files.Remove(m_strPath);
        m_bOwned = false;
    }

private:
    FetchFiles& m_files;
    std::string m_strPath;
    bool m_bOwned = false;
};

// What a signed file must come out as: counts its bytes against the signed size and hashes them.
class SignedCheck : public InflatedBytesObserver {
public:
    SignedCheck(FetchHash& hash, const FileDigest& expected)
        : m_hash(hash), m_expected(expected), m_size(expected.size), m_started(hash.Start()) {}
    bool Take(const void* data, std::size_t size) override {
        return m_started && m_size.Take(size) && m_hash.Add(data, size);
    }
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

bool IsGzipStart(const unsigned char* bytes, std::size_t length) {
    return length >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

}  // namespace

FetchEngine::FetchEngine(FetchTransport& transport, FetchFiles& files, FetchObserver& observer, FetchClock& clock,
                         const UpdateServers& servers, int& useSecondary)
    : m_transport(transport),
      m_files(files),
      m_observer(observer),
      m_clock(clock),
      m_servers(servers),
      m_useSecondary(useSecondary),
      m_buffer(FETCH_CHUNK_BYTES) {}

FetchResult FetchEngine::Fetch(const std::string& localPath, const std::string& primaryUrl,
                               const std::string& secondaryUrl, int tag, int noVariant, const FileDigest* expected) {
    // Nothing to check a signed file with: it cannot be taken.
    if (expected && !m_hash) return kFetchFailed;
    for (;;) {
        if (noVariant == 0 && HasCompressedVariant(primaryUrl)) {
            // The secondary URL stays as it is: while the secondary is in use this asks it for the
            // plain file. The variant's own failure is no failure of the file.
            // A variant that fails its check is no file either: the plain one must then match.
            if (Fetch(localPath, primaryUrl + FETCH_VARIANT_SUFFIX, secondaryUrl, tag, 1, expected) == kFetchOk)
                return kFetchOk;
        }
        Next next = Next::kDone;
        const FetchResult result = Attempt(localPath, primaryUrl, secondaryUrl, tag, expected, next);
        switch (next) {
        case Next::kDone:
            return result;
        case Next::kFallBack:
            // The first failed request of the process moves it to the secondary for good; once
            // there, there is no further fallback.
            if (m_useSecondary) return kFetchFailed;
            m_useSecondary = 1;
            break;
        case Next::kRestart:
            break;
        }
        // Either way the whole fetch starts over, the variant attempt included.
        noVariant = 0;
    }
}

FetchResult FetchEngine::Attempt(const std::string& localPath, const std::string& primaryUrl,
                                 const std::string& secondaryUrl, int tag, const FileDigest* expected, Next& next) {
    next = Next::kDone;
    // The primary URL even while the secondary serves: the user sees which file is coming.
    m_observer.Status("otwieranie " + primaryUrl);

    const int separator = m_files.CreateFolders(localPath);
    if (separator < 0) return kFetchNoFolders;
    const std::string name = ReportedName(localPath, separator);

    // The bytes go to a file beside the target, which replaces the target only once it is
    // complete: a failed fetch leaves the previous file as it was.
    TransferGuard transfer(m_files, TransferPathFor(localPath));
    if (!transfer.Create()) return kFetchLocalFile;

    const bool onSecondary = m_useSecondary != 0;
    FetchRequest request;
    request.url = onSecondary ? secondaryUrl : primaryUrl;
    request.hostHeader = HostHeaderLine(onSecondary ? m_servers.secondaryHost : m_servers.primaryHost);
    request.connectTimeoutMs = secondaryUrl.empty() ? FETCH_CONNECT_TIMEOUT_ALONE_MS : FETCH_CONNECT_TIMEOUT_MS;
    FetchAnswer answer;
    RequestGuard open(m_transport);
    const FetchOpen opened = m_transport.Open(request, answer);
    if (opened == FetchOpen::kNoSession) return kFetchNoSession;
    // A request that cannot be opened, or a bad answer, moves on to the secondary; without one
    // there is nothing to switch to.
    if (opened != FetchOpen::kOpened || !answer.hasLength || answer.status != 200) {
        if (!secondaryUrl.empty()) next = Next::kFallBack;
        return kFetchFailed;
    }

    StarterProgressInfo info{};
    info.total = answer.length;
    info.done = 0;
    std::strncpy(info.name, name.c_str(), sizeof info.name - 1);
    info.tag = tag;
    m_observer.Progress(info);

    unsigned long long received = 0;
    std::size_t filled = 0;  // bytes of the chunk being gathered in the buffer
    // A signed file whose body is not gzip is checked as it is written; a gzip one while it is
    // inflated. The first chunk tells which, as the head read below does.
    std::optional<SignedCheck> plainCheck;
    TransferPace pace(m_clock.NowMs());
    for (;;) {
        std::size_t got = 0;
        const FetchRead read = m_transport.Read(m_buffer.data() + filled, FETCH_CHUNK_BYTES - filled, got);
        if (read == FetchRead::kReset) {
            // Start the whole fetch over on the same server, a bounded number of times.
            m_transport.Close();
            transfer.Discard();
            if (!m_budget.TakeResetRestart()) return kFetchFailed;
            m_clock.Sleep(FETCH_RESET_PAUSE_MS);
            next = Next::kRestart;
            return kFetchFailed;
        }
        if (read == FetchRead::kFailed) {
            // Another failure: wait and read again, for a bounded time.
            if (!m_budget.MayRetryRead(m_clock.NowMs())) return kFetchFailed;
            m_clock.Sleep(FETCH_READ_RETRY_PAUSE_MS);
            continue;
        }
        if (read == FetchRead::kData) {
            m_budget.ReadSucceeded();
            // Too slow to be a transfer worth waiting for: a broken one, on the same server.
            if (!pace.Received(m_clock.NowMs(), static_cast<unsigned>(got))) return kFetchFailed;
            filled += got;
            if (filled < FETCH_CHUNK_BYTES) continue;
        }
        // A full chunk, or the end of the body with what is left of the last one.
        if (filled > 0) {
            if (expected && received == 0 &&
                !IsGzipStart(reinterpret_cast<const unsigned char*>(m_buffer.data()), filled))
                plainCheck.emplace(*m_hash, *expected);
            // Past the signed size: the rest is not waited for.
            if (plainCheck && !plainCheck->Take(m_buffer.data(), filled)) return kFetchFailed;
            // A write that fails (a full disk) ends the fetch; the transfer file goes with it.
            if (!m_files.Append(m_buffer.data(), filled)) return kFetchLocalFile;
            received += filled;
            filled = 0;
            info.done = static_cast<uint32_t>(received);
            m_observer.Progress(info);
        }
        if (read == FetchRead::kEnd) break;
    }
    // A body cut short by a normal close ends like a complete one.
    if (received != answer.length) return kFetchFailed;

    m_transport.Close();
    if (!m_files.FinishTransfer()) return kFetchLocalFile;
    unsigned char head[16];
    std::size_t headLength = 0;
    if (!m_files.ReadHead(transfer.Path(), head, sizeof head, headLength)) return kFetchLocalFile;
    if (IsGzipStart(head, headLength)) {
        // A gzip body: its content replaces the target; the transfer file goes when this ends.
        const std::string inflated = InflatedPathFor(localPath);
        if (expected) {
            SignedCheck check(*m_hash, *expected);
            const int inflatedResult = m_files.Gunzip(transfer.Path(), inflated, check);
            if (inflatedResult != 0 || !check.Matches()) {
                m_files.Remove(inflated);
                // Bytes other than the signed ones are a failed fetch, not a local fault.
                return inflatedResult == 0 || inflatedResult == -12 ? kFetchFailed : kFetchLocalFile;
            }
        } else if (m_files.Gunzip(transfer.Path(), inflated) != 0) {
            m_files.Remove(inflated);
            return kFetchLocalFile;
        }
        if (!m_files.PutInPlace(inflated, localPath)) {
            m_files.Remove(inflated);
            return kFetchLocalFile;
        }
    } else {
        if (expected) {
            // An empty body wrote nothing, and so met no check yet.
            if (!plainCheck) plainCheck.emplace(*m_hash, *expected);
            if (!plainCheck->Matches()) return kFetchFailed;
        }
        if (!m_files.PutInPlace(transfer.Path(), localPath)) return kFetchLocalFile;
        transfer.Keep();
    }
    m_observer.FileDone(name, tag);
    return kFetchOk;
}
