#include "app/report_channel.h"

#include "app/constants.h"
#include "framework/app.h"

volatile int g_bCloseWithoutPrompt = 0;
std::string g_strStarterName;
const std::string g_strUninstallCaption = UNINSTALL_CAPTION;

int SendToProgressWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* main = GetMainWnd();
    if (!main || !main->m_hWnd) return 0;
    ::SendMessageA(main->m_hWnd, message, wParam, lParam);
    return 1;
}

namespace {

void TraceToDebugger(const std::string& line) { ::OutputDebugStringA((line + "\n").c_str()); }

}  // namespace

TraceSink g_pfnTraceSink = &TraceToDebugger;

void StarterTrace(const std::string& line) { g_pfnTraceSink(line); }
