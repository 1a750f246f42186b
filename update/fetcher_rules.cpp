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
    if (separatorPos >= 0 && static_cast<std::size_t>(separatorPos) < localPath.size() &&
        IsPathSeparator(localPath[static_cast<std::size_t>(separatorPos)])) {
        name = localPath.substr(static_cast<std::size_t>(separatorPos) + 1);
    }
    if (name.size() > LONGEST_PATH) name.resize(LONGEST_PATH);
    return name;
}

std::string TransferPathFor(const std::string& localPath) {
    std::string beside = localPath + ".part";
    if (beside.size() <= LONGEST_PATH) return beside;
    return RemoveNamePart(localPath) + "~fetch.part";
}

std::string InflatedPathFor(const std::string& localPath) { return localPath + ".d"; }

std::string ResumeRangeLine(unsigned long long from) { return "Range: bytes=" + std::to_string(from) + "-"; }

bool IsResumeRange(const std::string& contentRange, unsigned long long from, unsigned long long total) {
    if (total == 0 || from >= total) return false;
    return contentRange ==
           "bytes " + std::to_string(from) + "-" + std::to_string(total - 1) + "/" + std::to_string(total);
}

bool IsConnectionReset(unsigned long error) { return error == 12031 || error == 10054; }

bool FetchRetryBudget::TakeRestart(const std::string& url, unsigned long long held) {
    // Kept per URL: a fetch that goes back and forth between a variant and its plain file must not
    // count the change of URL as progress.
    unsigned long long& most = m_mostHeld[url];
    if (held > most) {
        most = held;
        return true;
    }
    if (m_nResetRestarts >= FETCH_MAX_RESET_RESTARTS) return false;
    ++m_nResetRestarts;
    return true;
}

bool FetchRetryBudget::MayRetryRead(uint32_t nowMs) {
    if (!m_bFailing) {
        m_bFailing = true;
        m_nFirstFailureMs = nowMs;
    }
    // Unsigned difference: right across a wrap of the tick count.
    return nowMs - m_nFirstFailureMs < FETCH_FAILED_READS_LIMIT_MS;
}

bool TransferPace::Received(uint32_t nowMs, unsigned bytes) {
    m_nWindowBytes += bytes;
    // Unsigned difference: right across a wrap of the tick count.
    if (nowMs - m_nWindowStartMs < FETCH_PACE_WINDOW_MS) return true;
    if (m_nWindowBytes < FETCH_MIN_PACE_BYTES) return false;
    m_nWindowStartMs = nowMs;
    m_nWindowBytes = 0;
    return true;
}
