// A shorter bound for the retries of a held file (platform/file_retry.h) while a test runs, so
// that a file a test keeps held fails within a second instead of ten.
#pragma once

#include "platform/file_retry.h"

namespace update_test {

class ScopedRetryLimit {
public:
    explicit ScopedRetryLimit(unsigned long ms) : m_previous(g_dwFileRetryLimitMs) { g_dwFileRetryLimitMs = ms; }
    ~ScopedRetryLimit() { g_dwFileRetryLimitMs = m_previous; }
    ScopedRetryLimit(const ScopedRetryLimit&) = delete;
    ScopedRetryLimit& operator=(const ScopedRetryLimit&) = delete;

private:
    unsigned long m_previous;
};

}  // namespace update_test
