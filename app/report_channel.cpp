#include "app/report_channel.h"

#include "app/constants.h"
#include "framework/app.h"

volatile int g_bCloseWithoutPrompt = 0;
std::string g_strStarterName;
const std::string g_strUninstallCaption = UNINSTALL_CAPTION;

int SendToProgressWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    // The window object outlives every worker (start-up ends the process before it goes); its
    // handle is read once, and a window destroyed meanwhile only makes the send fail.
    CWnd* main = GetMainWnd();
    const HWND window = main ? main->GetSafeHwnd() : nullptr;
    if (!window) return 0;
    ::SendMessageA(window, message, wParam, lParam);
    return 1;
}

namespace {

void TraceToDebugger(const std::string& line) { ::OutputDebugStringA((line + "\n").c_str()); }

}  // namespace

TraceSink g_pfnTraceSink = &TraceToDebugger;

void StarterTrace(const std::string& line) { g_pfnTraceSink(line); }
