// Per-manifest state files: the history of fetched "file:" lines and the replacement protocol.
// Include after <windows.h> where both are needed: Win32 defines ReplaceFile as a macro, which
// this header removes so that the name below stays ours.
#pragma once

#include <string>
#include <vector>

#include "update/manifest_line.h"  // NormaliseManifestLine is part of the history format

#ifdef ReplaceFile
#undef ReplaceFile
#endif

// Appends the lines of the history file at path, read as text and prepared as manifest lines
// are (PrepareManifestLine), to entries in file order; lines that come out empty are dropped, and
// so are lines that cannot be held (BoundedLine::TooLong). True when the file was read, or does
// not exist (nothing added); false when it exists but cannot be opened or read (entries may then
// have grown by the lines read before the failure). Any thread.
bool LoadHistory(const std::string& path, std::vector<std::string>& entries);

// Rewrites the history hisPath: every entry followed by a line break goes in text mode to
// hisPath + ".tmp", which is flushed to the disk and then put in place with ReplaceFile.
// Returns -3 when the temporary file cannot be created; -2 when writing it fails (the temporary
// file is left as far as it was written); otherwise 0, also when the history cannot be replaced
// (read-only, or held open without delete sharing): the temporary file then stays beside it, the
// previous history stays in force and the files of this pass are fetched again next time.
// Windows only.
int WriteHistory(const std::string& hisPath, const std::vector<std::string>& entries);

// Puts newPath in place of target: afterwards target holds what newPath held and newPath is gone,
// the end state of delete-then-rename, but a crash at any moment leaves the old or the new file
// under target, never neither. A file held by another program is waited for (up to
// g_dwFileRetryLimitMs, platform/file_retry.h). False, with both files as they were, when target
// cannot be replaced (a folder, read-only, or still open without delete sharing). Windows only.
bool ReplaceFile(const std::string& newPath, const std::string& target);
