#include "platform/download_mark.h"

#include <windows.h>

bool RemoveDownloadMark(const std::string& path) {
    const std::string stream = path + ":Zone.Identifier";
    if (::DeleteFileA(stream.c_str())) return true;
    // A file that was never downloaded has no such stream; neither has one on a file system
    // without streams (FAT32, a network share), where the name is refused as invalid.
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}
