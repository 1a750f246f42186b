#include "app/job_dispatch.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "app/progress_dlg.h"
#include "app/progress_view.h"
#include "app/starter_app.h"
#include "framework/thread.h"
#include "install/install_job.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "product/constants.h"
#include "report/report_channel.h"
#include "uninstall/uninstall_job.h"
#include "update/update_run.h"
#include "update/update_run_steps.h"

namespace {

// Installations made by releases up to this format version lack a working uninstall shortcut.
constexpr int kLastVersionWithOldShortcut = 22;

void StartUninstall() {
    if (::MessageBoxA(nullptr, "Czy na pewno chcesz odinstalować Tarmelo Zabaweko?", g_strUninstallCaption,
                      MB_YESNO) != IDYES) {
        ::ExitProcess(0);
    }
    BeginWorkerThread(&UninstallThreadProc, nullptr);
}

void StartInstall(CProgressDlg& window) {
    // The install job shows its own page; the progress window waits off the screen until a
    // download needs it.
    RECT rect{};
    ::GetWindowRect(window.GetSafeHwnd(), &rect);
    // Left of every monitor, also of one placed left of the main one.
    const int left = OffScreenLeft(::GetSystemMetrics(SM_XVIRTUALSCREEN), rect.right - rect.left);
    ::SetWindowPos(window.GetSafeHwnd(), nullptr, left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Without its job the window would wait off the screen for ever: put it back, where the
    // player sees it and can close it.
    if (!BeginWorkerThread(&InstallThreadProc, nullptr))
        ::SetWindowPos(window.GetSafeHwnd(), nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RepairOldInstallation() {
    std::string version;
    if (!ReadTextFile(ProgramFolderFile(kVersionFile), version, 5) ||
        std::atoi(version.c_str()) > kLastVersionWithOldShortcut)
        return;
    std::string programs;
    if (GetSpecialFolder(programs, CSIDL_PROGRAMS) &&
        ::PathFileExistsA((programs + kProductSubfolder).c_str())) {
        CreateUninstallShortcut(nullptr);
    }
}

void StartUpdateAndLaunch(CProgressDlg& window) {
    RepairOldInstallation();
    WriteTextFile(ProgramFolderFile(kVersionFile), kInstallFormatVersion);
    ::SendMessageA(window.ProgressControl(), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    g_strStarterName = kGameSetName;
    const std::string extensions = std::string("lang_") + kLanguageCode;
    // No worker will ever report: show what a failed run shows, so the player knows the program
    // has nothing more to do and closes it.
    if (!StartUpdate(kClientName, kGameSetSuffix, 0, 0, extensions.c_str()))
        ::SendMessageA(window.GetSafeHwnd(), WM_STARTER_STATUS, reinterpret_cast<WPARAM>(kUpdateStatusFailed), 0);
}

}  // namespace

void RunJobDispatch(CProgressDlg& window) {
    if (g_bStarterMode == 0) {
        StartUninstall();
    } else if (!::PathFileExistsA(ProgramFolderFile(kPreinstallMarker).c_str())) {
        StartInstall(window);
    } else {
        StartUpdateAndLaunch(window);
    }
}
