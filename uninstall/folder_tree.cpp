#include "uninstall/folder_tree.h"

#include "uninstall/removal_rules.h"

namespace {

bool IsDotFolder(const FolderTreeEntry& entry) {
    // Covers "." and "..", and also any folder the user hid behind a leading dot; files whose
    // names start with a dot are removed like any other.
    return entry.isFolder && !entry.name.empty() && entry.name[0] == '.';
}

bool RemoveEntry(const FolderTreeEntry& entry, const std::string& path, const FolderTreeOps& ops) {
    if (entry.isLink) return ops.removeLink(path, entry.isFolder);
    return entry.isFolder ? ops.removeFolder(path) : ops.deleteFile(path);
}

}  // namespace

int RemoveFolderTreeWith(const std::string& folder, bool executablesOnly, const FolderTreeOps& ops) {
    int count = 0;
    int failure = 0;
    const bool listed = ops.forEachEntry(folder, [&](const FolderTreeEntry& entry) {
        if (IsDotFolder(entry)) return true;
        // A link leads out of the tree (a junction to another drive, a symbolic link to the
        // user's documents): entering it would delete files that are not the product's.
        if (entry.isFolder && !entry.isLink) {
            const int inner = RemoveFolderTreeWith(folder + entry.name + "\\", executablesOnly, ops);
            if (inner < 0) {
                failure = inner;
                return false;
            }
            count += inner;
        }
        if (!entry.isFolder) ++count;

        const std::string path = folder + entry.name;
        if (executablesOnly) {
            // Only a program's own image is locked while it runs; a link is left for the full
            // pass, which names it if it cannot go.
            if (!entry.isFolder && !entry.isLink && IsExecutableName(entry.name) && !ops.deleteFile(path)) {
                failure = kProgramStillRunning;
                return false;
            }
            return true;
        }
        // The uninstaller never gives up on an entry: the user removes the cause and retries.
        for (;;) {
            ops.announce(RemovalStatusText(entry.name));
            if (RemoveEntry(entry, path, ops)) return true;
            ops.waitForUser(BlockedRemovalMessage(path, entry.isFolder));
        }
    });
    if (!listed) return 0;
    return failure < 0 ? failure : count;
}
