// The uninstaller's tree removal, over a file system given as callbacks so that its order of
// work, its retries and its refusal to follow links can be checked without a disk.
#pragma once

#include <functional>
#include <string>

struct FolderTreeEntry {
    std::string name;     // name only, as the listing gives it
    bool isFolder;
    bool isLink;          // a junction or symbolic link (a reparse point): its target is not ours
};

struct FolderTreeOps {
    // Calls visit for the entries of the folder (which ends in "\") in the file system's own
    // order, "." and ".." included, until visit returns false. False when the listing cannot
    // start, for instance because the folder does not exist.
    std::function<bool(const std::string& folder, const std::function<bool(const FolderTreeEntry&)>& visit)>
        forEachEntry;
    // Each true when the entry is gone afterwards.
    std::function<bool(const std::string& path)> deleteFile;
    std::function<bool(const std::string& path)> removeFolder;
    // Removes the link itself, never what it points at; false when that cannot be done safely.
    std::function<bool(const std::string& path, bool isFolder)> removeLink;
    // Shows one status text (the progress window's title).
    std::function<void(const std::string& text)> announce;
    // Shows the message and returns once the user has pressed OK.
    std::function<void(const std::string& message)> waitForUser;
};

// Result of the executables-only pass when a program could not be deleted (it is running).
inline constexpr int kProgramStillRunning = -100;

// Walks the folder (ending in "\") depth-first. Folders whose names start with "." are neither
// entered nor removed; links are never entered.
// executablesOnly: deletes every file that IsExecutableName accepts (links excepted) and
// returns kProgramStillRunning at the first that stays, abandoning the walk. Otherwise removes
// every entry, contents before their folder, announcing each attempt with RemovalStatusText
// and, while an entry stays, showing BlockedRemovalMessage and trying again after OK; the
// folder itself stays for the caller. Returns the number of files met (folders not counted),
// 0 when the folder cannot be listed.
int RemoveFolderTreeWith(const std::string& folder, bool executablesOnly, const FolderTreeOps& ops);
