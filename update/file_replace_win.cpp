#include "update/file_replace_win.h"

#include <windows.h>

#include "platform/file_retry.h"

bool PutFileInPlace(const std::string& newPath, const std::string& target) {
    // One rename that replaces the target is a single directory update, where delete-then-rename
    // has a moment with no file under the target name. Write-through: the caller's next step
    // (the next pass, or the process ending) may rely on the new name being on the disk. A
    // scanner that holds either file for a moment is waited for.
    return ReplaceFileRetrying(newPath, target, MOVEFILE_WRITE_THROUGH);
}
