// The real program shell (start-up and progress window) around a benchmark job: it removes one
// folder tree with the uninstall job's RemoveFolderTree (one title report per entry to the real
// window, as the uninstall sends them) and an identical tree with `cmd /c rd /s /q` under the
// same Wine, and writes both times to a results file. bench/uninstall.sh makes the trees, runs it
// and prints the ratio.
//
// Environment: UNINSTALL_BENCH_OURS and UNINSTALL_BENCH_PEER (the two trees, Windows paths ending
// in "\"), UNINSTALL_BENCH_RESULTS (results file).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/job_dispatch.h"
#include "app/progress_dlg.h"
#include "app/starter_app.h"
#include "framework/thread.h"
#include "platform/handles.h"
#include "report/progress_window.h"
#include "report/report_channel.h"
#include "uninstall/folder_tree_win.h"

namespace {

PixelFormatInfo HardwarePixelFormat() { return {true, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL}; }

struct UseHardwareProbe {
    UseHardwareProbe() { g_pfnPixelFormatProbe = &HardwarePixelFormat; }
} g_probe;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now;
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// `cmd /c rd /s /q <folder>`, waited for; false when it could not be started.
bool RemoveWithCmd(const std::string& folder) {
    std::string commandLine = "cmd /c rd /s /q \"" + folder.substr(0, folder.size() - 1) + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &process)) {
        return false;
    }
    UniqueHandle thread(process.hThread);
    UniqueHandle child(process.hProcess);
    ::WaitForSingleObject(child.get(), INFINITE);
    return true;
}

DWORD WINAPI BenchThreadProc(LPVOID parameter) {
    auto* window = static_cast<CProgressDlg*>(parameter);
    const std::string ours = Environment("UNINSTALL_BENCH_OURS");
    const std::string peer = Environment("UNINSTALL_BENCH_PEER");
    FILE* results = std::fopen(Environment("UNINSTALL_BENCH_RESULTS").c_str(), "wb");
    bool ok = results && !ours.empty() && !peer.empty() && Exists(ours) && Exists(peer);
    double oursSeconds = 0, peerSeconds = 0;
    int files = 0;
    if (ok) {
        // The tree removal empties the folder; the folder itself goes too, as under rd.
        LARGE_INTEGER start = Now();
        files = RemoveFolderTree(ours, false);
        ::RemoveDirectoryA(ours.substr(0, ours.size() - 1).c_str());
        oursSeconds = Seconds(start, Now());
        start = Now();
        ok = RemoveWithCmd(peer);
        peerSeconds = Seconds(start, Now());
        ok = ok && files > 0 && !Exists(ours) && !Exists(peer);
    }
    if (results) {
        std::fprintf(results, "files %d ours %.3f rd %.3f\n%s\n", files, oursSeconds, peerSeconds,
                     ok ? "ok" : "failed");
        std::fclose(results);
    }
    g_bCloseWithoutPrompt = 1;
    window->PostMessage(WM_CLOSE);
    return 0;
}

}  // namespace

void RunJobDispatch(CProgressDlg& window) { BeginWorkerThread(&BenchThreadProc, &window); }

CStarterApp theApp;
