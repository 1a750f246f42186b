// The byte-level decisions of the file fetcher: which names have a compressed variant, the
// extra header line, the names of the local files a transfer uses, and the bounds of its retries.
// No Windows calls here.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// How long the connect phase of a request may take: short while a secondary server can take
// over, longer when there is none.
inline constexpr unsigned kFetchConnectTimeoutMs = 5000;
inline constexpr unsigned kFetchConnectTimeoutAloneMs = 30000;
// Restarts without progress allowed within one FetchFile call after a transfer was cut (a reset,
// or a body that ended before its length); the next such cut fails it with -3.
inline constexpr int kFetchMaxResetRestarts = 10;
// Wait before the fetch goes on after a cut transfer.
inline constexpr unsigned kFetchResetPauseMs = 1000;
// How long the wait for the answer's head, or one read of the body, may go without a byte before
// it fails: a server that sends no head is given up after this (the secondary takes over).
inline constexpr unsigned kFetchReceiveTimeoutMs = 15000;
// How long a body may pause in the middle: antivirus products that scan web downloads hold back
// the last bytes of a large archive while they scan it, on Windows for a minute and more. Reads
// that fail (time-outs included) are retried until the silence has lasted this long; pauses
// together count against it until a pace window passes in full.
inline constexpr unsigned kFetchMaxPauseMs = 120000;
// How long WinINet may prepare a request (proxy discovery, name lookup) before it starts
// connecting; the connect time-out starts only then. "Automatically detect settings" is on by
// default on Windows and can take seconds on a process's first request.
inline constexpr unsigned kFetchPrepareLimitMs = 30000;
// Wait between two attempts to read after a failed read.
inline constexpr unsigned kFetchReadRetryPauseMs = 10;
// Bytes written and reported as one chunk of the body.
inline constexpr unsigned kFetchChunkBytes = 10240;
// The slowest body a fetch waits for: at least kFetchMinPaceBytes in every
// kFetchPaceWindowMs (about 136 bytes a second, far below any dial-up line). A server that
// keeps sending a byte now and then never trips the receive time-out, so without this a trickle
// would hold the update for hours.
inline constexpr unsigned kFetchPaceWindowMs = 30000;
inline constexpr unsigned kFetchMinPaceBytes = 4096;

// The time limits of a transfer: the constants above, in one place, so that tests can shorten
// them and show each rule against the real WinINet without waiting minutes.
struct FetchLimits {
    unsigned receiveTimeoutMs = kFetchReceiveTimeoutMs;
    unsigned maxPauseMs = kFetchMaxPauseMs;
    unsigned paceWindowMs = kFetchPaceWindowMs;
    unsigned minPaceBytes = kFetchMinPaceBytes;
};
// The limits FetchFile uses; the defaults above unless a test changed them.
FetchLimits& GetFetchLimits();

// Suffix of the compressed variant a server may publish beside a file.
inline constexpr char kFetchVariantSuffix[] = ".comp";

// True when the URL ends in ".pack" (and is longer than 5 characters) or in ".exe" (longer than
// 4), compared case-sensitively: those names are first asked for as URL + ".comp".
bool HasCompressedVariant(const std::string& url);

// The extra request header naming the virtual host: "host:" and the name, no blank between.
std::string HostHeaderLine(const std::string& host);

// The local file name shown in reports: the part of localPath after the separator at
// separatorPos (as CreateFolderChain returns it); the whole path when there is no separator
// there. At most 259 characters.
std::string ReportedName(const std::string& localPath, int separatorPos);

// Where a transfer to localPath is written until it is complete: localPath + ".part" beside it,
// or, when that would pass the 259-character limit, "~fetch.part" in the same folder (a rename
// within one folder is what keeps the final replacement atomic).
std::string TransferPathFor(const std::string& localPath);

// Where a gzip transfer is decompressed to before it replaces localPath: localPath + ".d".
std::string InflatedPathFor(const std::string& localPath);

// The extra request header that asks for the rest of a file from byte `from` on.
std::string ResumeRangeLine(unsigned long long from);

// True when a 206 answer's Content-Range is exactly "bytes <from>-<total-1>/<total>": the rest
// of the same file as the first answer announced it. Anything else (another start, another end,
// another total, blanks, a "*" length) is not appended.
bool IsResumeRange(const std::string& contentRange, unsigned long long from, unsigned long long total);

// True for the error codes a read reports when the connection was cut: WinINet's
// ERROR_INTERNET_CONNECTION_RESET (12031) and ERROR_INTERNET_CONNECTION_ABORTED (12030) on
// Windows, the socket's WSAECONNRESET (10054) under Wine.
bool IsConnectionReset(unsigned long error);

// Bounds going on after a cut transfer within one FetchFile call.
class FetchRetryBudget {
public:
    // A transfer of url was cut with `held` bytes of it kept. A cut that keeps more of that URL
    // than any earlier one made progress and is free; false once kFetchMaxResetRestarts cuts
    // without progress are used up. So a line that breaks every few megabytes still completes,
    // and one that never gets further ends.
    bool TakeRestart(const std::string& url, unsigned long long held);

    int ResetRestartsUsed() const { return m_nResetRestarts; }

private:
    int m_nResetRestarts = 0;
    std::map<std::string, unsigned long long> m_mostHeld;  // per URL, the most bytes a cut kept
};

// Watches the bytes of one answer's body as they arrive: the body must bring minPaceBytes within
// each paceWindowMs, and may pause. A silence as long as the receive time-out is a pause (a
// scanner holding the body back), not a trickle: it does not count against the pace, and the
// window starts again with the bytes after it; but pauses add up until a window passes in full,
// and together they may not last longer than maxPauseMs. So a trickle of a byte every few
// seconds fails within a window, one of a byte every receive time-out within maxPauseMs, while
// a healthy transfer may stop once for up to maxPauseMs. Times are tick counts in milliseconds
// (they may wrap).
class TransferPace {
public:
    explicit TransferPace(uint32_t startMs, const FetchLimits& limits = FetchLimits());
    // `bytes` arrived at nowMs: false once the body is too slow or has paused too long.
    bool Received(uint32_t nowMs, unsigned bytes);
    // Nothing arrived by nowMs (a read failed or timed out): true while the silence since the last
    // byte, with the pauses before it, is shorter than maxPauseMs.
    bool MayWait(uint32_t nowMs) const;

private:
    FetchLimits m_limits;
    uint32_t m_nWindowStartMs;
    uint32_t m_nLastByteMs;
    unsigned long long m_nWindowBytes = 0;
    unsigned long long m_nPausedMs = 0;
};

// The deadline of a request's connect phase. The connect time-out starts when WinINet starts
// connecting to the server; the preparation before it (proxy discovery, name lookup) has a bound
// of its own, prepareLimitMs. Times are tick counts in milliseconds (they may wrap).
class ConnectDeadline {
public:
    ConnectDeadline(uint32_t startMs, unsigned connectTimeoutMs, unsigned prepareLimitMs = kFetchPrepareLimitMs);
    // WinINet reported at nowMs that it connects (only the first report counts).
    void ConnectingAt(uint32_t nowMs);
    bool Connecting() const { return m_bConnecting; }
    // How long to wait from nowMs on at most; 0 once the time is up.
    uint32_t RemainingMs(uint32_t nowMs) const;

private:
    uint32_t m_nFromMs;
    unsigned m_nLimitMs;
    unsigned m_nConnectTimeoutMs;
    bool m_bConnecting = false;
};
