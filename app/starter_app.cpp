#include "app/starter_app.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/progress_dlg.h"
#include "framework/semaphore.h"
#include "platform/dll_search.h"
#include "platform/download_mark.h"
#include "platform/file_retry.h"
#include "platform/opengl_check.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text_file.h"
#include "product/constants.h"

int g_bStarterMode = 1;
PixelFormatProbe g_pfnPixelFormatProbe = &DescribeScreenPixelFormat;

namespace {

constexpr int kGuardAttempts = 75;
constexpr DWORD kGuardPauseMs = 10;
constexpr DWORD kGuardWaitMs = 1500;

const char kWindowsVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

enum class GuardResult { Taken, NameInUse, WaitFailed };

// Creates the named semaphore up to kGuardAttempts times while its name is in use, pausing between
// attempts. On Taken the semaphore is returned still open and taken.
GuardResult AcquireGuard(const char* name, std::unique_ptr<CSemaphore>& out) {
    for (int attempt = 1;; ++attempt) {
        auto guard = std::make_unique<CSemaphore>(1, 1, name);
        // Any error at creation counts as "in use", also a name we may not open at all: a guard
        // we cannot hold is treated like one somebody else holds, so start-up ends in an orderly
        // way instead of running two starters side by side.
        if (guard->NameExisted() || !guard->IsValid()) {
            guard.reset();
            if (attempt == kGuardAttempts) return GuardResult::NameInUse;
            ::Sleep(kGuardPauseMs);
            continue;
        }
        if (!guard->Lock(kGuardWaitMs)) return GuardResult::WaitFailed;
        out = std::move(guard);
        return GuardResult::Taken;
    }
}

void DeletePreinstalledFile() {
    std::string installer;
    // The installer that started this launcher may still be ending, its file still in use.
    if (ReadTextFile(ProgramFolderFile(kPreinstallMarker), installer, -1) && !installer.empty()) {
        DeleteFileRetrying(installer);
    }
}

[[noreturn]] void StartUninstallerCopy() {
    std::string programFiles;
    ReadRegistryText(HKEY_LOCAL_MACHINE, kWindowsVersionKey, "ProgramFilesDir", programFiles);
    const std::string target = programFiles + kUninstallerCopyName;
    ::DeleteFileA(target.c_str());
    std::string self;
    GetProgramPath(self);
    // The copy would carry the browser's mark of a downloaded launcher, and Windows would warn
    // before starting it.
    if (::CopyFileA(self.c_str(), target.c_str(), FALSE)) RemoveDownloadMark(target);
    ::ShellExecuteA(nullptr, "open", target.c_str(), kStageTwoSwitch, programFiles.c_str(), SW_SHOWNORMAL);
    ::ExitProcess(0);
}

}  // namespace

void CStarterCommandLineInfo::ParseParam(const char* pszParam, BOOL, BOOL) {
    if (std::strcmp(pszParam, "delpreinstal") == 0) {
        DeletePreinstalledFile();
    } else if (std::strcmp(pszParam, "uninstall") == 0) {
        g_bStarterMode = 0;
        StartUninstallerCopy();
    } else if (std::strcmp(pszParam, "uninstall2") == 0) {
        g_bStarterMode = 0;
    }
}

void LaunchClient() {
    std::string root;
    GetProgramFolder(root);
    CutLastPathPart(root);
    const std::string client = root + kClientName + "/" + kClientName + ".exe";
    // The client's own folder, named in full: the current folder is the starter's to choose.
    const std::string folder = root + kClientName + "/";
    ::ShellExecuteA(nullptr, "open", client.c_str(), kClientArguments, folder.c_str(), SW_SHOWNORMAL);
}

bool RunSingleInstanceGuards() {
    // Held, taken, until the process is gone: it tells later starters that this one runs. Never
    // closed by the program (no static object's destructor closes it at exit while a worker may
    // still be running); the system closes it with the process.
    std::unique_ptr<CSemaphore> starterGuard;
    if (AcquireGuard(kStarterGuardName, starterGuard) != GuardResult::Taken) return false;
    starterGuard.release();

    // Only probed: a running client holds this name, and then the client is simply started again.
    std::unique_ptr<CSemaphore> clientGuard;
    const GuardResult client = AcquireGuard(kClientGuardName, clientGuard);
    clientGuard.reset();
    if (client != GuardResult::Taken) {
        LaunchClient();
        return false;
    }
    return true;
}

BOOL CStarterApp::InitInstance() {
    // Before anything can load a DLL: the installer runs elevated from the Downloads folder.
    RestrictDllSearchToSystemFolder();

    CStarterCommandLineInfo commandLine;
    ParseCommandLine(commandLine);

    if (g_bStarterMode == 1 && !RunSingleInstanceGuards()) return FALSE;

    ::InitCommonControls();
    CheckOpenGLSupport(g_pfnPixelFormatProbe);

    CProgressDlg window;
    m_pMainWnd = &window;
    window.DoModal();
    // The job's worker is never told and may be reporting right now. Ending the process here,
    // while the window object still exists, ends the worker before anything it may use goes:
    // this window, the process-wide values, the runtime's own state. Returning would let the
    // window and every static object be destroyed while the worker still runs.
    ::ExitProcess(0);
}
