// Pack archives: several files delivered as one transfer and unpacked in place.
#pragma once

#include <string>

// Unpacks every entry of the archive into targetFolder (which ends in a separator). Returns 1
// when the archive was read to its end, 0 when it stopped early (an entry cut short, a failed
// write); the entries before that are in place. An entry whose name IsSafeRelativeName refuses,
// or whose file cannot be opened or replaced, is skipped and the next one follows. An entry
// takes its target's name only once it is complete, so one cut short leaves the previous file.
// An archive that cannot be opened or has no leading byte: message box
// "Problem z plikiem:\n<path>" and the process ends with exit code -1. Any thread.
int UnpackArchive(const std::string& targetFolder, const std::string& archivePath);
