#include "platform/folder_chain.h"

#include <algorithm>

#include "platform/path_text.h"

int CreateFolderChainWith(const std::string& path, const FolderOps& ops) {
    if (path.size() > kLongestPath) return -1;
    const std::string folder = RemoveNamePart(path);
    // A bare name lies in the current folder, which exists; 0 still reads as success to callers.
    if (folder.empty()) return 0;

    // Each pass creates one more folder of the chain, and the chain has one folder per separator.
    // A folder that keeps vanishing must not keep us here for ever.
    auto passesLeft = std::count_if(folder.begin(), folder.end(), IsPathSeparator);
    while (!ops.exists(folder)) {
        if (passesLeft-- == 0) return -1;
        // Walk upwards until some folder can be created; the next pass then starts again from
        // the full folder, one level further down.
        std::string attempt = folder;
        while (!ops.create(attempt)) {
            CutLastPathPart(attempt);
            if (attempt.empty()) return -1;
        }
    }
    return static_cast<int>(folder.size() - 1);
}
