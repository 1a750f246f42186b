/*
 * Runs the folder-chain walk against the real disk, checking existence with PathFileExistsA and
 * creating each folder with default security.
 */
#include "platform/folders.h"

#include <windows.h>
#include <shlwapi.h>

#include "platform/folder_chain.h"

int CreateFolderChain(const std::string& path) {
    const FolderOps disk{[](const std::string& folder) { return PathFileExistsA(folder.c_str()) != FALSE; },
                         [](const std::string& folder) { return CreateDirectoryA(folder.c_str(), nullptr) != FALSE; }};
    return CreateFolderChainWith(path, disk);
}
