// Putting a settings file's backup back under the file's own name.
#pragma once

#include <string>

// Moves `backup` onto `path` in one step, replacing whatever is at `path`, and returns true when
// the move reached the disk. There is never a moment without a file at `path`: a delete
// followed by a rename would leave the browser with no settings at all if the rename failed.
bool PutBackupInPlace(const std::string& backup, const std::string& path);
