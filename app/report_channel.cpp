#include "app/report_channel.h"

#include <cstdio>
#include <cstdlib>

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

void StarterTrace(const std::string& line) {
    // The product discards its trace; a developer may name a file to collect it.
    static const char* const path = std::getenv("STARTER_TRACE_FILE");
    if (!path || !*path) return;
    if (FILE* file = std::fopen(path, "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}
