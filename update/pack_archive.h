// Pack archives: several files delivered as one transfer and unpacked in place.
#pragma once

#include <string>

// Unpacks every entry of the archive into targetFolder (which ends in a separator). Returns 1
// when every entry was extracted, 0 when it stopped early (truncated archive, failed write).
// An archive that cannot be opened or has no leading byte: message box
// "Problem z plikiem:\n<path>" and the process ends with exit code -1.
int UnpackArchive(const std::string& targetFolder, const std::string& archivePath);
