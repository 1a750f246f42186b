// Running the install test program (the real program with the install job) in this Wine prefix
// as a user would: copied to the Downloads folder as "instalator.exe" and started from there.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/driver/driver.h"
#include "tests/support/test_files.h"

namespace install_test {

// The current user's profile folder ("C:\users\<name>"), the Downloads folder in it, the
// Program Files folder from the registry and the shell folders the install writes to.
std::string UserProfile();
std::string UserName();
std::string DownloadsFolder();
std::string DesktopFolder();
std::string ProgramsFolder();

// The shared file helpers, under the names these tests use.
using test_files::IsFile;
using test_files::ProgramFilesFolder;
using test_files::IsFolder;
using test_files::ReadBytes;
using test_files::ReadLines;
using test_files::RemoveAll;
using test_files::WriteBytes;

using test_files::LinkProperties;
using test_files::LoadLink;

// The install-folder page and the progress window of process `pid`: top-level dialogs told apart
// by their controls (both carry the title "Instalator Tarmelo Zabaweko").
HWND WaitFolderPage(DWORD pid, DWORD timeoutMs);
HWND FindProgressWindow(DWORD pid);
// The first visible message box of `pid` with that caption, or nullptr after the time-out.
HWND WaitBox(const std::string& caption, DWORD pid, DWORD timeoutMs);

// Sets a control's text the way a program would (WM_SETTEXT, sent and waited for).
bool SetControlText(HWND dialog, int id, const std::string& text);

// Seconds-scale waits used by the tests.
inline constexpr DWORD kWindowWaitMs = 15000;

// One run of the installer: copies the test program to Downloads\instalator.exe (unless told
// otherwise), starts it there and records the test dispatch's lines in a results file.
class InstallerRun {
public:
    struct Options {
        std::string primaryUrl;    // update servers' base URLs; empty: deployment values
        std::string secondaryUrl;
        std::string traceFile = {};  // STARTER_TRACE_FILE of the test program; empty: no trace
    };
    explicit InstallerRun(const std::string& resultsFile, const Options& options);
    InstallerRun(const InstallerRun&) = delete;
    InstallerRun& operator=(const InstallerRun&) = delete;

    bool ok() const { return m_process.ok(); }
    DWORD pid() const { return m_process.pid(); }
    driver::Process& process() { return m_process; }
    const std::string& installer() const { return m_installer; }
    // The lines the test dispatch recorded so far (of the installer and of the launcher it
    // started).
    std::vector<std::string> Results() const { return ReadLines(m_results); }
    // Waits until a recorded line starts with `prefix`; empty when none came in time.
    std::string WaitResult(const std::string& prefix, DWORD timeoutMs) const;

private:
    std::string m_results;
    std::string m_installer;
    driver::Process m_process;
};

// The test program as built (a Windows path).
std::string InstallTestProgram();

}  // namespace install_test
