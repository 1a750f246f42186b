#include "update/fetch_engine.h"

#include <cstring>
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

}  // namespace

FetchEngine::FetchEngine(FetchTransport& transport, FetchFiles& files, FetchObserver& observer, FetchClock& clock,
                         const UpdateServers& servers, int& useSecondary, const FetchLimits& limits)
    : m_transport(transport),
      m_files(files),
      m_observer(observer),
      m_clock(clock),
      m_servers(servers),
      m_useSecondary(useSecondary),
      m_limits(limits),
      m_buffer(kFetchChunkBytes) {}

FetchResult FetchEngine::Fetch(const std::string& localPath, const std::string& primaryUrl,
                               const std::string& secondaryUrl, int tag, int noVariant, const FileDigest* expected) {
    // Nothing to check a signed file with: it cannot be taken.
    if (expected && !m_hash) return kFetchFailed;
    for (;;) {
        if (noVariant == 0 && HasCompressedVariant(primaryUrl)) {
            // The secondary URL stays as it is: while the secondary is in use this asks it for the
            // plain file. The variant's own failure is no failure of the file.
            // A variant that fails its check is no file either: the plain one must then match.
            if (Fetch(localPath, primaryUrl + kFetchVariantSuffix, secondaryUrl, tag, 1, expected) == kFetchOk)
                return kFetchOk;
        }
        Next next = Next::Done;
        const FetchResult result = Attempt(localPath, primaryUrl, secondaryUrl, tag, expected, next);
        switch (next) {
        case Next::Done:
            return result;
        case Next::FallBack:
            // The first failed request of the process moves it to the secondary for good; once
            // there, there is no further fallback.
            if (m_useSecondary) return kFetchFailed;
            m_useSecondary = 1;
            break;
        case Next::Restart:
            break;
        }
        // Either way the whole fetch starts over, the variant attempt included.
        noVariant = 0;
    }
}

FetchResult FetchEngine::Attempt(const std::string& localPath, const std::string& primaryUrl,
                                 const std::string& secondaryUrl, int tag, const FileDigest* expected, Next& next) {
    next = Next::Done;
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
    request.connectTimeoutMs = secondaryUrl.empty() ? kFetchConnectTimeoutAloneMs : kFetchConnectTimeoutMs;
    request.receiveTimeoutMs = m_limits.receiveTimeoutMs;
    FetchAnswer answer;
    RequestGuard open(m_transport);
    const FetchOpen opened = m_transport.Open(request, answer);
    if (opened == FetchOpen::NoSession) return kFetchNoSession;
    // A request that cannot be opened, or a bad answer, moves on to the secondary; without one
    // there is nothing to switch to.
    if (opened != FetchOpen::Opened || !answer.hasLength || answer.status != 200) {
        if (!secondaryUrl.empty()) next = Next::FallBack;
        return kFetchFailed;
    }

    StarterProgressInfo info{};
    info.total = answer.length;
    std::strncpy(info.name, name.c_str(), sizeof info.name - 1);
    info.tag = tag;
    unsigned long long held = 0;  // bytes in the transfer file
    // A signed file whose body is not gzip is checked as it is written; a gzip one while it is
    // inflated. Its first bytes tell which, as the head read below does.
    std::optional<SignedFileCheck> plainCheck;
    for (;;) {
        info.done = static_cast<uint32_t>(held);
        m_observer.Progress(info);
        bool cut = false;
        const FetchResult received = ReceiveBody(info, held, cut, expected, plainCheck);
        if (received != kFetchOk) return received;
        if (!cut) break;

        // Cut before its length arrived. Under Wine a reset right after the last bytes in the
        // socket reads as a normal end, and a player's router can do the same, so both count.
        m_transport.Close();
        if (!m_budget.TakeRestart(request.url, held)) return kFetchFailed;
        m_clock.Sleep(kFetchResetPauseMs);
        if (held == 0) {
            // Nothing worth keeping: the whole fetch over, as it always was.
            transfer.Discard();
            next = Next::Restart;
            return kFetchFailed;
        }
        // The rest only, from the same server with the same host header.
        m_observer.Status("otwieranie " + primaryUrl);
        request.rangeFrom = held;
        answer = FetchAnswer();
        const FetchOpen reopened = m_transport.Open(request, answer);
        if (reopened == FetchOpen::NoSession) return kFetchNoSession;
        if (reopened == FetchOpen::Opened && answer.hasLength && answer.status == 206 &&
            IsResumeRange(answer.contentRange, held, info.total) && answer.length == info.total - held) {
            continue;
        }
        if (reopened == FetchOpen::Opened && answer.hasLength && answer.status == 200) {
            // The whole file again (a server that ignores ranges): taken from its start.
            if (!m_files.RewindTransfer()) return kFetchLocalFile;
            held = 0;
            plainCheck.reset();
            info.total = answer.length;
            continue;
        }
        if (reopened == FetchOpen::Opened && answer.status == 206) {
            // Another range or another total: none of it joins what is held; the file from zero.
            m_transport.Close();
            transfer.Discard();
            next = Next::Restart;
            return kFetchFailed;
        }
        // No answer or a bad one, as for the first request.
        if (!secondaryUrl.empty()) next = Next::FallBack;
        return kFetchFailed;
    }

    m_transport.Close();
    if (!m_files.FinishTransfer()) return kFetchLocalFile;
    unsigned char head[16];
    std::size_t headLength = 0;
    if (!m_files.ReadHead(transfer.Path(), head, sizeof head, headLength)) return kFetchLocalFile;
    if (StartsLikeGzip(head, headLength)) {
        // A gzip body: its content replaces the target; the transfer file goes when this ends.
        const std::string inflated = InflatedPathFor(localPath);
        if (expected) {
            SignedFileCheck check(*m_hash, *expected);
            const int inflatedResult = m_files.Gunzip(transfer.Path(), inflated, check);
            if (inflatedResult != 0 || !check.Matches()) {
                m_files.Remove(inflated);
                // Bytes other than the signed ones are a failed fetch, not a local fault.
                return inflatedResult == 0 || inflatedResult == kGunzipStoppedByObserver ? kFetchFailed : kFetchLocalFile;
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

FetchResult FetchEngine::ReceiveBody(StarterProgressInfo& info, unsigned long long& held, bool& cut,
                                     const FileDigest* expected, std::optional<SignedFileCheck>& plainCheck) {
    cut = false;
    std::size_t filled = 0;  // bytes of the chunk being gathered in the buffer
    TransferPace pace(m_clock.NowMs(), m_limits);
    for (;;) {
        std::size_t got = 0;
        const FetchRead read = m_transport.Read(m_buffer.data() + filled, kFetchChunkBytes - filled, got);
        if (read == FetchRead::Failed) {
            // Another failure (a time-out among them): wait and read again, while the body may
            // still be paused.
            if (!pace.MayWait(m_clock.NowMs())) return kFetchFailed;
            m_clock.Sleep(kFetchReadRetryPauseMs);
            continue;
        }
        if (read == FetchRead::Data) {
            // Too slow to be a transfer worth waiting for: a broken one, on the same server.
            if (!pace.Received(m_clock.NowMs(), static_cast<unsigned>(got))) return kFetchFailed;
            filled += got;
            if (filled < kFetchChunkBytes) continue;
        }
        // A full chunk, or the end of this body with what is left of the last one: every byte
        // that arrived is kept, also before a reset.
        if (filled > 0) {
            if (expected && held == 0 && !StartsLikeGzip(m_buffer.data(), filled))
                plainCheck.emplace(*m_hash, *expected);
            // Past the signed size: the rest is not waited for.
            if (plainCheck && !plainCheck->Take(m_buffer.data(), filled)) return kFetchFailed;
            // A write that fails (a full disk) ends the fetch; the transfer file goes with it.
            if (!m_files.Append(m_buffer.data(), filled)) return kFetchLocalFile;
            held += filled;
            filled = 0;
            info.done = static_cast<uint32_t>(held);
            m_observer.Progress(info);
        }
        if (read == FetchRead::Data) continue;
        // The end of the body, or a reset: complete once the announced length is there; more
        // than that is no file this fetch can vouch for.
        if (held > info.total) return kFetchFailed;
        cut = held < info.total;
        return kFetchOk;
    }
}
