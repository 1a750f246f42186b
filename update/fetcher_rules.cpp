/*
 * Implements the fetcher's rules as plain functions and three small state holders.
 * FetchRetryBudget remembers, per URL, the most bytes a cut transfer kept and counts restarts that
 * brought nothing new. TransferPace keeps the bytes of the current pace window, the time of the
 * last byte and the pauses so far. ConnectDeadline first measures against the preparation limit,
 * then switches once to the connect time-out from the first ConnectingAt.
 */
#include "update/fetcher_rules.h"

#include "platform/path_text.h"

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool HasCompressedVariant(const std::string& url) {
    // "Strictly longer" keeps a bare ".pack" or ".exe" from counting as a name.
    return (url.size() > 5 && EndsWith(url, ".pack")) || (url.size() > 4 && EndsWith(url, ".exe"));
}

std::string HostHeaderLine(const std::string& host) { return "host:" + host; }

std::string ReportedName(const std::string& localPath, int separatorPos) {
    std::string name = localPath;
    // A negative or out-of-range position, or one not on a separator, keeps the whole path;
    // "C:\g\a.pack" with 4 gives "a.pack".
    if (separatorPos >= 0 && static_cast<std::size_t>(separatorPos) < localPath.size() &&
        IsPathSeparator(localPath[static_cast<std::size_t>(separatorPos)])) {
        name = localPath.substr(static_cast<std::size_t>(separatorPos) + 1);
    }
    if (name.size() > kLongestPath) name.resize(kLongestPath);
    return name;
}

std::string TransferPathFor(const std::string& localPath) {
    std::string beside = localPath + ".part";
    if (beside.size() <= kLongestPath) return beside;
    return RemoveNamePart(localPath) + "~fetch.part";
}

std::string InflatedPathFor(const std::string& localPath) { return localPath + ".d"; }

std::string ResumeRangeLine(unsigned long long from) { return "Range: bytes=" + std::to_string(from) + "-"; }

bool IsResumeRange(const std::string& contentRange, unsigned long long from, unsigned long long total) {
    // With no total, or a start at or past it, no rest exists; from 100 and total 1000 expect
    // "bytes 100-999/1000".
    if (total == 0 || from >= total) return false;
    return contentRange ==
           "bytes " + std::to_string(from) + "-" + std::to_string(total - 1) + "/" + std::to_string(total);
}

bool IsConnectionReset(unsigned long error) { return error == 12031 || error == 12030 || error == 10054; }

bool FetchRetryBudget::TakeRestart(const std::string& url, unsigned long long held) {
    // Kept per URL: a fetch that goes back and forth between a variant and its plain file must not
    // count the change of URL as progress.
    unsigned long long& most = m_mostHeld[url];
    // A URL seen for the first time starts at 0, so a cut that kept 0 bytes of it is not progress
    // and costs a restart.
    if (held > most) {
        most = held;
        return true;
    }
    if (m_nResetRestarts >= kFetchMaxResetRestarts) return false;
    ++m_nResetRestarts;
    return true;
}

TransferPace::TransferPace(uint32_t startMs, const FetchLimits& limits)
    : m_limits(limits), m_nWindowStartMs(startMs), m_nLastByteMs(startMs) {}

bool TransferPace::Received(uint32_t nowMs, unsigned bytes) {
    // Unsigned differences: right across a wrap of the tick count.
    const uint32_t silence = nowMs - m_nLastByteMs;
    m_nLastByteMs = nowMs;
    // With the defaults a 20000 ms gap counts as a pause, and the new window starts with these
    // bytes.
    if (silence >= m_limits.receiveTimeoutMs) {
        m_nPausedMs += silence;
        if (m_nPausedMs > m_limits.maxPauseMs) return false;
        m_nWindowStartMs = nowMs;
        m_nWindowBytes = bytes;
        return true;
    }
    m_nWindowBytes += bytes;
    if (nowMs - m_nWindowStartMs < m_limits.paceWindowMs) return true;
    // Example: a window that has run 30000 ms with 3000 bytes fails, since 3000 < 4096.
    if (m_nWindowBytes < m_limits.minPaceBytes) return false;
    m_nWindowStartMs = nowMs;
    m_nWindowBytes = 0;
    // Pauses are forgiven only after a full window at pace.
    m_nPausedMs = 0;
    return true;
}

bool TransferPace::MayWait(uint32_t nowMs) const {
    return m_nPausedMs + (nowMs - m_nLastByteMs) < m_limits.maxPauseMs;
}

ConnectDeadline::ConnectDeadline(uint32_t startMs, unsigned connectTimeoutMs, unsigned prepareLimitMs)
    : m_nFromMs(startMs), m_nLimitMs(prepareLimitMs), m_nConnectTimeoutMs(connectTimeoutMs) {}

void ConnectDeadline::ConnectingAt(uint32_t nowMs) {
    // Later reports must not push the start of the time-out back.
    if (m_bConnecting) return;
    m_bConnecting = true;
    m_nFromMs = nowMs;
    m_nLimitMs = m_nConnectTimeoutMs;
}

uint32_t ConnectDeadline::RemainingMs(uint32_t nowMs) const {
    const uint32_t spent = nowMs - m_nFromMs;
    // Never underflows: once the limit is spent, the wait is 0.
    return spent >= m_nLimitMs ? 0 : m_nLimitMs - spent;
}
