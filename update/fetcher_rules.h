// The byte-level decisions of the file fetcher: which names have a compressed variant, the
// extra header line, the names of the local files a transfer uses, and the bounds of its retries.
// No Windows calls here.
#pragma once

#include <cstdint>
#include <string>

// How long the connect phase of a request may take: short while a secondary server can take
// over, longer when there is none.
inline constexpr unsigned FETCH_CONNECT_TIMEOUT_MS = 5000;
inline constexpr unsigned FETCH_CONNECT_TIMEOUT_ALONE_MS = 30000;
// Restarts after a connection reset allowed within one FetchFile call; the next reset fails it
// with -3.
inline constexpr int FETCH_MAX_RESET_RESTARTS = 10;
// Wait before a restart after a connection reset.
inline constexpr unsigned FETCH_RESET_PAUSE_MS = 1000;
// How long reads may keep failing (other than by a reset) before the fetch fails with -3; each
// successful read starts the measure anew.
inline constexpr unsigned FETCH_FAILED_READS_LIMIT_MS = 30000;
// How long the wait for the answer, or one read of the body, may go without a byte before it
// fails (a stalled server).
inline constexpr unsigned FETCH_RECEIVE_TIMEOUT_MS = 15000;
// Wait between two attempts to read after a failed read.
inline constexpr unsigned FETCH_READ_RETRY_PAUSE_MS = 10;
// Bytes written and reported as one chunk of the body.
inline constexpr unsigned FETCH_CHUNK_BYTES = 10240;
// The slowest body a fetch waits for: at least FETCH_MIN_PACE_BYTES in every
// FETCH_PACE_WINDOW_MS (about 136 bytes a second, far below any dial-up line). A server that
// keeps sending a byte now and then never trips the receive time-out, so without this a trickle
// would hold the update for hours.
inline constexpr unsigned FETCH_PACE_WINDOW_MS = 30000;
inline constexpr unsigned FETCH_MIN_PACE_BYTES = 4096;

// Suffix of the compressed variant a server may publish beside a file.
inline constexpr char FETCH_VARIANT_SUFFIX[] = ".comp";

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

// True for the error codes a read reports when the peer reset the connection: WinINet's
// ERROR_INTERNET_CONNECTION_RESET (12031) on Windows, the socket's WSAECONNRESET (10054) under
// Wine.
bool IsConnectionReset(unsigned long error);

// Bounds the two retry loops of one FetchFile call: restarts after a connection reset, and
// re-reads after any other failed read. Times are tick counts in milliseconds (they may wrap).
class FetchRetryBudget {
public:
    // Counts one restart after a reset; false once FETCH_MAX_RESET_RESTARTS are used up.
    bool TakeResetRestart();
    // A read failed at nowMs: true while reads have been failing for less than
    // FETCH_FAILED_READS_LIMIT_MS since the first failure after the last good read.
    bool MayRetryRead(uint32_t nowMs);
    // A read succeeded: the next failure starts a new measure.
    void ReadSucceeded() { m_bFailing = false; }

    int ResetRestartsUsed() const { return m_nResetRestarts; }

private:
    int m_nResetRestarts = 0;
    bool m_bFailing = false;
    uint32_t m_nFirstFailureMs = 0;
};

// Watches the pace of one transfer: the body must bring FETCH_MIN_PACE_BYTES within each
// FETCH_PACE_WINDOW_MS from the start. Times are tick counts in milliseconds (they may wrap).
class TransferPace {
public:
    explicit TransferPace(uint32_t startMs) : m_nWindowStartMs(startMs) {}
    // `bytes` arrived at nowMs: false once a whole window has passed with too few bytes.
    bool Received(uint32_t nowMs, unsigned bytes);

private:
    uint32_t m_nWindowStartMs;
    unsigned long long m_nWindowBytes = 0;
};
