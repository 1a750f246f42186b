// The uninstaller's tree removal on the disk. Runs on the uninstall job's thread: status texts
// go to the progress window, blocked entries ask the user through message boxes.
#pragma once

#include <string>

// RemoveFolderTreeWith (uninstall/folder_tree.h) over the disk: the folder (ending in "\") is
// listed with "*.*", statuses are WM_STARTER_TITLE reports, blocked entries show an OK box with
// the caption g_strUninstallCaption. An entry that has vanished by the time it is removed
// counts as removed. Returns the number of files met, or PROGRAM_STILL_RUNNING.
int RemoveFolderTree(const std::string& folder, bool executablesOnly);

// Deletes the junction or symbolic link at `path` itself. True when it is gone; false, with
// nothing deleted, unless the system shows that the removal can only reach the link and not
// what it points at.
bool RemoveLinkItself(const std::string& path);
