// Creating the folders a file is about to be written into.
#pragma once

#include <string>

// Creates every missing folder of the folder part of `path` (a file path, or a folder path
// ending in "/" or "\"). Returns the position of the path's last separator, 0 for a bare name
// (nothing is created), -1 when a folder cannot be created or the path is longer than
// kLongestPath. Any thread.
int CreateFolderChain(const std::string& path);
