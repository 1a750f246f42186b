// The crash-safe replacement of one file by another, for the state files, the history, fetched
// files and unpacked files. Windows only (file_replace_win.cpp).
#pragma once

#include <string>

// Puts newPath in place of target: afterwards target holds what newPath held and newPath is gone,
// the end state of delete-then-rename, but a crash at any moment leaves the old or the new file
// under target, never neither. A file held by another program is waited for (up to
// g_dwFileRetryLimitMs, platform/file_retry.h). False, with both files as they were, when target
// cannot be replaced (a folder, read-only, or still open without delete sharing).
bool PutFileInPlace(const std::string& newPath, const std::string& target);
