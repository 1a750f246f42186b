// Replacing and deleting files that another program holds for a moment: virus scanners and the
// search indexer open a new file right after it is written, and a program that is closing still
// holds its own executable.
#pragma once

#include <string>

// How long a replace or delete keeps trying, in milliseconds (10 s). Process-wide; written
// only before the threads that replace files start (tests shorten it).
extern unsigned long g_dwFileRetryLimitMs;

// MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | extraFlags), tried again with a growing
// pause while it fails with a sharing, lock or access error (5, 32, 33), until
// g_dwFileRetryLimitMs has passed. A target that is a folder or read-only is not waited for.
// True when the move was made; false with the last error in GetLastError. Any thread.
bool ReplaceFileRetrying(const std::string& from, const std::string& to, unsigned long extraFlags);

// DeleteFileA with the same retries. True when the file was deleted; false with the last error
// in GetLastError (ERROR_FILE_NOT_FOUND when there was none). Any thread.
bool DeleteFileRetrying(const std::string& path);
