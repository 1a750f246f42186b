// Per-manifest state files: the history of fetched "file:" lines and the replacement protocol.
#pragma once

#include <string>
#include <vector>

// Normalises one manifest or history line in place: leading white space, everything from the
// first "#" and trailing white space are removed.
void NormaliseManifestLine(std::string& line);

// Appends the normalised, non-empty lines of the history file to entries. A missing file adds
// nothing and is not an error.
void LoadHistory(const std::string& path, std::vector<std::string>& entries);

// Writes entries to hisPath + ".tmp", then puts that in place of hisPath (see ReplaceFile). False when the
// temporary file cannot be written completely; the old history then stays in force.
bool WriteHistory(const std::string& hisPath, const std::vector<std::string>& entries);

// Puts newPath in place of target so that a crash leaves either the old or the new file there.
bool ReplaceFile(const std::string& newPath, const std::string& target);
