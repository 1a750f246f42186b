#include "install/settings_restore.h"

#include <cstdio>

// POSIX rename replaces its target atomically, as the replacing move does on Windows.
bool PutBackupInPlace(const std::string& backup, const std::string& path) {
    return std::rename(backup.c_str(), path.c_str()) == 0;
}
