#include "install/install_job.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <memory>
#include <string>

#include "framework/app.h"
#include "install/apps_entry_win.h"
#include "install/folder_proposition.h"
#include "install/install_layout.h"
#include "install/start_page.h"
#include "platform/download_mark.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/shell_link.h"
#include "platform/text_file.h"
#include "product/constants.h"
#include "report/progress_window.h"
#include "report/report_channel.h"
#include "update/game_set.h"

namespace {

// The result is not needed: the page has made the install folders already, and a folder that is
// really missing makes the copy or the marker fail, which the user is told about.
void CreateFolder(const std::string& path) { ::CreateDirectoryA(path.c_str(), nullptr); }

bool Exists(const std::string& path) { return ::PathFileExistsA(path.c_str()) != FALSE; }

void ShowMessage(const std::string& text) { AppMessageBox(nullptr, text, MB_OK); }

// The launcher: a copy of this very program, or, when the copy fails (a locked or read-only
// target, a full disk), the same file from the update servers with the progress window on
// screen. True when it is there.
bool PlaceLauncher(const std::string& installer, const std::string& launcher) {
    if (::CopyFileA(installer.c_str(), launcher.c_str(), FALSE)) {
        // The copy carries the browser's mark over from the downloaded installer; left on, it
        // would make Windows warn before every start of the game.
        RemoveDownloadMark(launcher);
        return true;
    }

    // The window lies off screen during the install; the transfer is worth watching.
    if (CWnd* window = GetMainWnd()) window->CenterWindow();
    // A signed build takes the download only as the signed top manifest describes it.
    const int fetched = FetchLauncher(launcher, RemoteLauncherName(), std::string(kClientName) + kGameSetSuffix);
    if (fetched == kLauncherOk) return true;
    const int error = static_cast<int>(::GetLastError());
    ShowMessage(CopyFailureMessage(installer, launcher, error));
    return false;
}

void CreateDesktopShortcut(const std::string& launcher) {
    std::string desktop;
    if (!GetDesktopFolder(desktop)) return;
    const std::string link = DesktopShortcutPath(desktop);
    CreateShellLink(launcher, link, launcher, nullptr);
    if (!Exists(link)) ShowMessage(kMsgNoDesktopShortcut);
}

// Makes "<Programs>\Tarmelo Zabaweko\Bazaro" and returns it; false when there is no Programs
// folder.
bool MakeStartMenuFolder(std::string& menu) {
    std::string programs;
    if (!GetSpecialFolder(programs, CSIDL_PROGRAMS)) return false;
    menu = StartMenuFolder(programs);
    CreateFolderChain(FolderChainProbe(menu));
    CreateFolder(menu);
    return true;
}

void CreateStartMenuShortcuts(const std::string& launcher) {
    std::string menu;
    if (!MakeStartMenuFolder(menu)) return;
    const std::string link = StartMenuShortcutPath(menu);
    CreateShellLink(launcher, link, launcher, nullptr);
    if (!Exists(link)) ShowMessage(kMsgNoMenuShortcut);
    CreateUninstallShortcut(launcher.c_str());
}

// One browser's failure does not keep the next one from being set.
void ApplyStartPageOffer() {
    SetInternetExplorerStartPage(kStartPageAddress);
    SetChromeHomePage(kStartPageAddress);
    SetOperaHomePage(kStartPageAddress);
    SetFirefoxHomePage(kStartPageAddress);
}

DWORD CloseProgressWindow() {
    g_bCloseWithoutPrompt = 1;
    SendToProgressWindow(WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

DWORD WINAPI InstallThreadProc(LPVOID) {
    ::CoInitialize(nullptr);
    for (;;) {
        // A fresh page for every showing: the Program Files folder and the initial check states
        // again, never the choice of a failed attempt.
        auto page = std::make_unique<CFolderProposition>(nullptr);
        page->m_bDesktopShortcut = 1;
        page->m_bStartMenu = 1;
        if (page->DoModal() != IDOK) return CloseProgressWindow();

        const InstallLayout layout = MakeInstallLayout(page->m_strBaseFolder);
        CreateFolder(layout.root);
        CreateFolder(layout.launcherFolder);

        std::string installer;
        GetProgramPath(installer);
        if (!PlaceLauncher(installer, layout.launcher)) continue;

        // A marker that could be opened but not written counts as failed too: a launcher beside
        // a truncated marker would delete nothing, or the wrong file.
        if (!WriteTextFile(layout.marker, installer)) {
            ShowMessage(kMsgCannotCreateMarker);
            continue;
        }

        // From here on nothing sends the user back to the page; failures only inform.
        if (page->m_bDesktopShortcut) CreateDesktopShortcut(layout.launcher);
        if (page->m_bStartMenu) CreateStartMenuShortcuts(layout.launcher);
        if (page->m_bStartPage) ApplyStartPageOffer();
        // Apps & features lists the product from here. A failure is traced and costs only the
        // entry: the installation itself is complete.
        RegisterAppsEntry(layout);

        // The launcher deletes this installer (named in the marker) and goes on as the launcher.
        // Shown normally: Windows applies the start's show mode to the launcher's first window,
        // the progress window of its first download (or the OpenGL warning), which a hidden
        // start would keep out of sight for ever.
        ::ShellExecuteA(nullptr, "open", layout.launcher.c_str(), "/delpreinstal", layout.launcherFolder.c_str(),
                        SW_SHOWNORMAL);
        return CloseProgressWindow();
    }
}

void CreateUninstallShortcut(const char* launcherPath) {
    std::string target;
    if (launcherPath) {
        target = launcherPath;
    } else {
        GetProgramPath(target);
    }
    std::string menu;
    if (!MakeStartMenuFolder(menu)) return;
    const std::string link = UninstallShortcutPath(menu);
    CreateShellLink(target, link, UninstallDescription(target), kUninstallArguments);
    if (!Exists(link)) ShowMessage(UninstallShortcutFailureMessage(link, target));
}
