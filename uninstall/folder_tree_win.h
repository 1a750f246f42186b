// The uninstaller's tree removal on the disk. Runs on the uninstall job's thread: status texts
// go to the progress window, blocked entries ask the user through message boxes.
#pragma once

#include <string>

// RemoveFolderTreeWith (uninstall/folder_tree.h) over the disk: the folder (ending in "\") is
// listed with "*.*", statuses are WM_STARTER_TITLE reports, blocked entries show an OK box with
// the caption g_strUninstallCaption. An entry that has vanished by the time it is removed
// counts as removed. Returns the number of files met, or kProgramStillRunning.
int RemoveFolderTree(const std::string& folder, bool executablesOnly);

// True when the folder (with or without its final "\") is itself a junction or symbolic link
// (IsLinkEntry), judged from its parent's listing without following it. The roots of the
// uninstall lie in folders the user may write to, so any of them may be such a link.
bool IsFolderLink(const std::string& folder);

// RemoveLinkItself for a root folder given with or without its final "\"; also true when the
// link is gone already.
bool RemoveRootLink(const std::string& folder);

// Deletes the junction or symbolic link at `path` itself. True when it is gone; false, with
// nothing deleted, unless the system shows that the removal can only reach the link and not
// what it points at.
bool RemoveLinkItself(const std::string& path);
