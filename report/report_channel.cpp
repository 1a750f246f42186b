#include "report/report_channel.h"

#include <atomic>

#include "report/progress_window.h"

volatile int g_bCloseWithoutPrompt = 0;

namespace {

// Written on the main thread, read by workers. The window outlives every worker (start-up ends
// the process while the window object still exists); a window destroyed meanwhile only makes
// the send fail.
std::atomic<HWND> g_hProgressWindow{nullptr};

void TraceToDebugger(const std::string& line) { ::OutputDebugStringA((line + "\n").c_str()); }

}  // namespace

void SetProgressWindow(HWND window) { g_hProgressWindow.store(window); }

HWND GetProgressWindow() { return g_hProgressWindow.load(); }

int SendToProgressWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    // Read once: the send goes to the window registered at this moment or to none.
    const HWND window = g_hProgressWindow.load();
    if (!window) return 0;
    ::SendMessageA(window, message, wParam, lParam);
    return 1;
}

TraceSink g_pfnTraceSink = &TraceToDebugger;

void StarterTrace(const std::string& line) { g_pfnTraceSink(line); }
