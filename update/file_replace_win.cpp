#include "update/file_replace_win.h"

#include <windows.h>

#include <io.h>  // _commit: FlushFileBuffers on the file's own handle

#include "platform/file_retry.h"
#include "platform/unique_resource.h"

bool PutFileInPlace(const std::string& newPath, const std::string& target) {
    // One rename that replaces the target is a single directory update, where delete-then-rename
    // has a moment with no file under the target name. Write-through: the caller's next step
    // (the next pass, or the process ending) may rely on the new name being on the disk. A
    // scanner that holds either file for a moment is waited for.
    return ReplaceFileRetrying(newPath, target, MOVEFILE_WRITE_THROUGH);
}

DurableWrite WriteFileDurably(const std::string& target, const std::function<bool(std::FILE*)>& write) {
    const std::string temp = target + ".tmp";
    UniqueFile file(std::fopen(temp.c_str(), "wb"));
    if (!file) return DurableWrite::NotCreated;
    // The new content must be on the disk before it takes the old one's name: a rename that
    // reached the disk ahead of the data would leave an empty file after a crash.
    const bool written = write(file.get()) && std::fflush(file.get()) == 0 && _commit(_fileno(file.get())) == 0;
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) return DurableWrite::NotWritten;
    return PutFileInPlace(temp, target) ? DurableWrite::Written : DurableWrite::NotInPlace;
}
