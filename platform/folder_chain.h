// The folder-chain walk of CreateFolderChain, over a file system given as two callbacks so that
// the order of creations can be checked without touching a disk.
#pragma once

#include <functional>
#include <string>

struct FolderOps {
    std::function<bool(const std::string& folder)> exists;
    // True only when the call created the folder (an existing one counts as a failure).
    std::function<bool(const std::string& folder)> create;
};

// Creates every missing folder of the folder part of `path` (a file path, or a folder path
// ending in a separator), the outermost first. Returns the position of the last separator,
// 0 for a path without a separator (nothing is created), -1 when a folder cannot be created or
// the path is longer than kLongestPath.
int CreateFolderChainWith(const std::string& path, const FolderOps& ops);
