#include "uninstall/folder_tree_win.h"

#include <windows.h>

#include "framework/window.h"
#include "platform/handles.h"
#include "product/constants.h"
#include "report/report_channel.h"
#include "uninstall/folder_tree.h"
#include "uninstall/removal_rules.h"

namespace {

// True when the entry itself is no longer listed in its folder. Asks the listing rather than
// opening the path, because an open would follow a link to its target.
bool EntryGone(const std::string& path) {
    WIN32_FIND_DATAA data;
    UniqueFindHandle found(::FindFirstFileA(path.c_str(), &data));
    if (found) return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Windows refuses to delete a read-only file or folder; the user has asked for the product to
// go, and a message about a file that nothing holds would come back after every OK. Links are
// removed elsewhere and never reach here.
void ClearReadOnly(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return;
    ::SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

// A user who deletes a blocked entry himself while the message is up has removed the cause
// too; insisting on a file that is no longer there would keep the job in its loop for ever.
bool DeleteFileEntry(const std::string& path) {
    ClearReadOnly(path);
    return ::DeleteFileA(path.c_str()) || EntryGone(path);
}

bool RemoveFolderEntry(const std::string& path) {
    ClearReadOnly(path);
    return ::RemoveDirectoryA(path.c_str()) || EntryGone(path);
}

// The listing's reparse tag is only meaningful for a reparse point, and an implementation that
// leaves the field alone (Wine) must not hand over a stale tag of an earlier entry.
void ClearReparseTag(WIN32_FIND_DATAA& data) { data.dwReserved0 = 0; }

bool IsLink(const WIN32_FIND_DATAA& data) { return IsLinkEntry(data.dwFileAttributes, data.dwReserved0); }

bool ForEachEntry(const std::string& folder, const std::function<bool(const FolderTreeEntry&)>& visit) {
    WIN32_FIND_DATAA data{};
    UniqueFindHandle listing(::FindFirstFileA((folder + "*.*").c_str(), &data));
    if (!listing) return false;
    do {
        // The attributes come from the listing, before anything is opened: opening a link
        // would already land in its target.
        const FolderTreeEntry entry{data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                    IsLink(data)};
        if (!visit(entry)) break;
        ClearReparseTag(data);
    } while (::FindNextFileA(listing.get(), &data));
    return true;
}

bool SameObject(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

const FolderTreeOps& DiskOps() {
    static const FolderTreeOps ops{
        ForEachEntry,
        DeleteFileEntry,
        RemoveFolderEntry,
        [](const std::string& path, bool) { return RemoveLinkItself(path) || EntryGone(path); },
        [](const std::string& text) {
            SendToProgressWindow(WM_STARTER_TITLE, reinterpret_cast<WPARAM>(text.c_str()), 0);
        },
        [](const std::string& message) {
            AppMessageBox(nullptr, message, MB_OK, g_strUninstallCaption);
        }};
    return ops;
}

}  // namespace

int RemoveFolderTree(const std::string& folder, bool executablesOnly) {
    return RemoveFolderTreeWith(folder, executablesOnly, DiskOps());
}

bool IsFolderLink(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    WIN32_FIND_DATAA data{};
    UniqueFindHandle found(::FindFirstFileA(path.c_str(), &data));
    return found && IsLink(data);
}

bool RemoveRootLink(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return RemoveLinkItself(path) || EntryGone(path);
}

bool RemoveLinkItself(const std::string& path) {
    // RemoveDirectoryA and DeleteFileA are documented to remove a link and not its target, but
    // not every implementation keeps that promise: Wine 8 removes the target folder of a link to
    // an empty folder. So the link is opened as itself and deleted through that handle only once
    // the handle is shown to be something other than the target.
    UniqueHandle link(::CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!link) return false;
    BY_HANDLE_FILE_INFORMATION self{};
    if (!::GetFileInformationByHandle(link.get(), &self)) return false;
    // A handle on the link itself reports the reparse point; one that followed the link does not.
    if (!(self.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;

    UniqueHandle target(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (target) {
        BY_HANDLE_FILE_INFORMATION reached{};
        if (!::GetFileInformationByHandle(target.get(), &reached) || SameObject(self, reached)) return false;
    }
    // A target that cannot be opened (a dangling link) leaves nothing to protect.

    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition, sizeof disposition)) return false;
    // The link goes when its last handle closes.
    link.reset();
    return true;
}
