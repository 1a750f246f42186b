#include "uninstall/uninstall_job.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>

#include "framework/window.h"
#include "install/apps_entry.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text_file.h"
#include "product/constants.h"
#include "report/report_channel.h"
#include "uninstall/folder_tree.h"
#include "uninstall/folder_tree_win.h"
#include "uninstall/removal_rules.h"

namespace {

void ShowStep(const std::string& text) {
    SendToProgressWindow(WM_STARTER_TITLE, reinterpret_cast<WPARAM>(text.c_str()), 0);
}

void WaitForOk(const std::string& message) { AppMessageBox(nullptr, message, MB_OK, g_strUninstallCaption); }

// The Start-menu and history folders (ending in "\") lie where the user may write, so either
// may have been made a junction or symbolic link to anything on the disk. Such a root is removed
// as a link, the link itself and nothing behind it; its removal, like the folder's, is tried
// once and not insisted on.
void RemoveUserWritableRoot(const std::string& folder) {
    if (IsFolderLink(folder)) {
        RemoveRootLink(folder);
        return;
    }
    RemoveFolderTree(folder, false);
    ::RemoveDirectoryA(folder.c_str());
}

// Returns the desktop folder with its trailing separator, empty when it cannot be looked up
// (the links are then left alone).
std::string RemoveDesktopLinks() {
    ShowStep("Usuwanie linków na pulpicie ...");
    std::string desktop;
    if (GetDesktopFolder(desktop)) {
        desktop += "\\";
        for (const std::string& name : DesktopLinkNames()) ::DeleteFileA((desktop + name).c_str());
    }
    StarterTrace("LinkPath: " + desktop);
    return desktop;
}

void RemoveStartMenuFolder(const std::string& desktop) {
    ShowStep("Usuwanie wpisów w menu start ...");
    std::string folder;
    if (GetSpecialFolder(folder, CSIDL_PROGRAMS)) {
        folder += "\\";
        folder += kUninstallProductName;
        RemoveUserWritableRoot(folder + "\\");
    } else {
        // Nothing was formed; the trace then repeats the desktop folder.
        folder = desktop;
    }
    StarterTrace("LinkPath: " + folder);
}

// A program counts as running exactly when its image under the product folder cannot be
// deleted; the pass deletes every other one on the way.
void WaitUntilProgramsClosed(const std::string& productFolder) {
    StarterTrace("basepath: " + productFolder);
    // A product folder that is a link holds no program of ours.
    if (IsFolderLink(productFolder)) return;
    while (RemoveFolderTree(productFolder, true) == kProgramStillRunning) {
        WaitForOk(
            "Co najmniej jeden z programów nie został zamknięty. Zamknij go i naciśnij OK aby kontynuować "
            "deinstalację.");
    }
}

void RemoveHistoryFolder() {
    ShowStep("Usuwanie archiwalnych zapisów ...");
    RemoveUserWritableRoot(GetHistoryFolder());
}

// False only if the tree removal gave up, which it never does while its messages offer nothing
// but OK; the check stays so that giving the messages a way out cannot end in a false success.
bool RemoveProductFolder(const std::string& productFolder) {
    ShowStep("Usuwanie plików danych...");
    if (IsFolderLink(productFolder)) {
        // Insisted on like any folder of ours, but only the link itself ever goes.
        while (!RemoveRootLink(productFolder)) WaitForOk(BlockedRemovalMessage(productFolder, true));
        return true;
    }
    if (RemoveFolderTree(productFolder, false) < 0) return false;
    // The existence test is repeated: a folder the user deleted himself is as good as removed.
    while (::PathFileExistsA(productFolder.c_str()) && !::RemoveDirectoryA(productFolder.c_str())) {
        WaitForOk(BlockedRemovalMessage(productFolder, true));
    }
    return true;
}

// Apps & features stops listing the product. Failing that, the entry stays behind, pointing at
// a launcher that is gone; that is traced and the job goes on.
void RemoveAppsEntry() {
    const LONG removed = ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAppsEntryKey);
    if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) {
        StarterTrace("apps entry: removing the key failed, error " + std::to_string(removed));
    }
}

// The batch waits for this process to end, deletes the uninstaller copy and then itself. A
// batch that cannot be written or started leaves the copy behind; nothing more can be done.
void StartSelfRemoval(const std::string& programFiles) {
    const std::string batch = programFiles + kUninstallBatchName;
    WriteTextFile(batch, ComposeUninstallBatch(programFiles));
    ::ShellExecuteA(nullptr, "open", batch.c_str(), "", programFiles.c_str(), SW_SHOWNORMAL);
}

}  // namespace

DWORD WINAPI UninstallThreadProc(LPVOID) {
    ShowStep("Rozpoczynam deinstalację ...");
    ::Sleep(500);
    const std::string desktop = RemoveDesktopLinks();

    ::Sleep(1000);
    RemoveStartMenuFolder(desktop);

    ::Sleep(1000);
    ShowStep("Sprawdzanie uruchomionych programów ...");
    // Unreadable, it stays empty: the paths then lie at the root of the current drive.
    std::string programFiles;
    ReadRegistryText(HKEY_LOCAL_MACHINE, kProgramFilesKey, kProgramFilesValue, programFiles);
    const std::string productFolder = programFiles + "\\" + kUninstallProductName + "\\";
    WaitUntilProgramsClosed(productFolder);

    ::Sleep(1000);
    RemoveHistoryFolder();

    ::Sleep(1000);
    if (!RemoveProductFolder(productFolder)) {
        WaitForOk("Deinstalacja kasyna nie została zakończona.");
        return 0;
    }

    RemoveAppsEntry();
    ShowStep("Kończenie deinstalacji...");
    WaitForOk("Deinstalacja została zakończona sukcesem.");
    StartSelfRemoval(programFiles);
    ::ExitProcess(0);
}
