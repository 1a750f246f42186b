// Per-manifest state files: the history of fetched "file:" lines, read and rewritten.
#pragma once

#include <string>
#include <vector>

#include "update/manifest_line.h"  // NormaliseManifestLine is part of the history format

// Appends the lines of the history file at path, read as text and prepared as manifest lines
// are (PrepareManifestLine), to entries in file order; lines that come out empty are dropped, and
// so are lines that cannot be held (BoundedLine::TooLong). True when the file was read, or does
// not exist (nothing added); false when it exists but cannot be opened or read (entries may then
// have grown by the lines read before the failure). Any thread.
bool LoadHistory(const std::string& path, std::vector<std::string>& entries);

// The results of WriteHistory. The pass turns them into its own results (interpreter.h) by name;
// the numbers are fixed all the same, since tests and traces have always shown them.
enum HistoryWriteResult : int {
    kHistoryWritten = 0,      // also when the history could not be put in place (see WriteHistory)
    kHistoryNotWritten = -2,  // writing the temporary file failed
    kHistoryNotCreated = -3,  // the temporary file could not be created
};

// Rewrites the history hisPath: every entry followed by CR LF goes to hisPath + ".tmp", which is
// flushed to the disk and then put in place (WriteFileDurably, update/file_replace_win.h).
// kHistoryNotWritten leaves the temporary file as far as it was written. kHistoryWritten also when
// the history cannot be replaced (read-only, or held open without delete sharing): the temporary
// file then stays beside it, the previous history stays in force and the files of this pass are
// fetched again next time. Built for Windows only (history_win.cpp).
HistoryWriteResult WriteHistory(const std::string& hisPath, const std::vector<std::string>& entries);
