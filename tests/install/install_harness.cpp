#include "tests/install/install_harness.h"

#include <objbase.h>
#include <shlobj.h>


namespace install_test {
namespace {

using test_files::ShellFolder;
using test_files::Widen;

struct Search {
    DWORD pid;
    int controlA;
    int controlB;
    HWND found;
};

BOOL CALLBACK FindDialogWith(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid || !::IsWindowVisible(window)) return TRUE;
    if (!::GetDlgItem(window, search->controlA)) return TRUE;
    if (search->controlB && !::GetDlgItem(window, search->controlB)) return TRUE;
    search->found = window;
    return FALSE;
}

HWND FindDialog(DWORD pid, int controlA, int controlB) {
    Search search{pid, controlA, controlB, nullptr};
    ::EnumWindows(&FindDialogWith, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

std::string UserProfile() {
    char path[MAX_PATH] = "";
    ::GetEnvironmentVariableA("USERPROFILE", path, MAX_PATH);
    return path;
}

std::string UserName() {
    char name[256] = "";
    DWORD size = sizeof name;
    ::GetUserNameA(name, &size);
    return name;
}

std::string DownloadsFolder() { return UserProfile() + "\\Downloads"; }

std::string DesktopFolder() { return ShellFolder(CSIDL_DESKTOPDIRECTORY); }
std::string ProgramsFolder() { return ShellFolder(CSIDL_PROGRAMS); }

HWND WaitFolderPage(DWORD pid, DWORD timeoutMs) {
    for (const DWORD start = ::GetTickCount();; ::Sleep(20)) {
        if (HWND page = FindDialog(pid, 1001, 1005)) return page;
        if (::GetTickCount() - start >= timeoutMs) return nullptr;
    }
}

HWND FindProgressWindow(DWORD pid) { return FindDialog(pid, 1000, 0); }

HWND WaitBox(const std::string& caption, DWORD pid, DWORD timeoutMs) {
    // The page carries the same caption as its question, so a box is told by its text control.
    for (const DWORD start = ::GetTickCount();; ::Sleep(20)) {
        if (HWND box = FindDialog(pid, 0xFFFF, 0)) {
            if (driver::WindowTitle(box) == caption) return box;
        }
        if (::GetTickCount() - start >= timeoutMs) return nullptr;
    }
}

bool SetControlText(HWND dialog, int id, const std::string& text) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutA(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                 SMTO_ABORTIFHUNG, 5000, &result) != 0 &&
           result == TRUE;
}

std::string InstallTestProgram() { return driver::UnixToWinePath(INSTALL_TEST_EXE); }

InstallerRun::InstallerRun(const std::string& resultsFile, const Options& options)
    : m_results(resultsFile), m_installer(DownloadsFolder() + "\\instalator.exe") {
    ::CreateDirectoryA(DownloadsFolder().c_str(), nullptr);
    if (!::CopyFileA(InstallTestProgram().c_str(), m_installer.c_str(), FALSE)) return;
    driver::StartOptions start;
    start.commandLine = "\"" + m_installer + "\"";
    start.workingFolder = DownloadsFolder();
    start.environment = {{"STARTER_TEST_RESULTS", m_results}, {"STARTER_TEST_PIXEL_FLAGS", "0x25"}};
    if (!options.primaryUrl.empty()) start.environment.push_back({"STARTER_TEST_PRIMARY_URL", options.primaryUrl});
    if (!options.secondaryUrl.empty())
        start.environment.push_back({"STARTER_TEST_SECONDARY_URL", options.secondaryUrl});
    if (!options.traceFile.empty()) start.environment.push_back({"STARTER_TRACE_FILE", options.traceFile});
    m_process = driver::Process::Start(start);
}

std::string InstallerRun::WaitResult(const std::string& prefix, DWORD timeoutMs) const {
    for (const DWORD start = ::GetTickCount();; ::Sleep(50)) {
        for (const std::string& line : Results()) {
            if (line.compare(0, prefix.size(), prefix) == 0) return line;
        }
        if (::GetTickCount() - start >= timeoutMs) return {};
    }
}

}  // namespace install_test
