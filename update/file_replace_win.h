// The crash-safe replacement of one file by another, for the state files, the history, fetched
// files and unpacked files. Windows only (file_replace_win.cpp).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Puts newPath in place of target: afterwards target holds what newPath held and newPath is gone,
// the end state of delete-then-rename, but a crash at any moment leaves the old or the new file
// under target, never neither. A file held by another program is waited for (up to
// g_dwFileRetryLimitMs, platform/file_retry.h). False, with both files as they were, when target
// cannot be replaced (a folder, read-only, or still open without delete sharing).
bool PutFileInPlace(const std::string& newPath, const std::string& target);

// How far WriteFileDurably got. Target keeps its old content on every result but Written.
enum class DurableWrite {
    Written,     // target holds the new bytes, the temporary file is gone
    NotCreated,  // the temporary file could not be created
    NotWritten,  // filling, flushing or closing the temporary file failed: it stays as far as written
    NotInPlace,  // the temporary file is complete on the disk, but target could not be replaced
};

// Gives target new content that a crash cannot tear: write fills target + ".tmp" (binary, created
// afresh) and says whether every byte went in; the file is flushed to the disk and then put in
// place with PutFileInPlace. A temporary file left by a failure is the caller's to keep or remove.
DurableWrite WriteFileDurably(const std::string& target, const std::function<bool(std::FILE*)>& write);
