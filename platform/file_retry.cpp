#include "platform/file_retry.h"

#include <windows.h>

unsigned long g_dwFileRetryLimitMs = 10000;

namespace {

constexpr DWORD kFirstPauseMs = 10;
constexpr DWORD kLongestPauseMs = 250;

// Errors a program holding the file causes, which end when it lets go. Access denied is among
// them: Windows reports it for a rename over an open file, a delete that is pending, and a
// running executable.
bool MayPass(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Access denied that no waiting mends: the path is a folder or a read-only file.
bool StaysDenied(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

template <typename Attempt>
bool RetryWhileHeld(const std::string& blocked, Attempt attempt) {
    const DWORD start = ::GetTickCount();
    DWORD pause = kFirstPauseMs;
    for (;;) {
        if (attempt()) return true;
        const DWORD error = ::GetLastError();
        const DWORD elapsed = ::GetTickCount() - start;
        if (!MayPass(error) || elapsed >= g_dwFileRetryLimitMs ||
            (error == ERROR_ACCESS_DENIED && StaysDenied(blocked))) {
            ::SetLastError(error);
            return false;
        }
        // The last pause ends at the limit, so the last attempt falls on it.
        const DWORD left = g_dwFileRetryLimitMs - elapsed;
        ::Sleep(pause < left ? pause : left);
        pause = pause * 2 < kLongestPauseMs ? pause * 2 : kLongestPauseMs;
    }
}

}  // namespace

bool ReplaceFileRetrying(const std::string& from, const std::string& to, unsigned long extraFlags) {
    return RetryWhileHeld(
        to, [&] { return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | extraFlags) != FALSE; });
}

bool DeleteFileRetrying(const std::string& path) {
    return RetryWhileHeld(path, [&] { return ::DeleteFileA(path.c_str()) != FALSE; });
}
