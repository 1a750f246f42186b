#include "install/settings_restore.h"

#include <windows.h>

bool PutBackupInPlace(const std::string& backup, const std::string& path) {
    // Write-through: the restored file is on the disk before the installer reports and moves on.
    return ::MoveFileExA(backup.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}
