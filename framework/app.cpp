/*
 * Keeps the one application object that its constructor registered, and gives it the process entry
 * point. WinMain stores the instance handle and name, runs InitInstance and then the message loop,
 * which ends when GetMessageA returns zero or less.
 */
#include "framework/app.h"

#include <cstdlib>

#include "platform/paths.h"

namespace {
CWinApp* g_pApp = nullptr;
}

CWinApp::CWinApp() { g_pApp = this; }

int CWinApp::Run() {
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // After WM_QUIT, wParam holds the code given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const {
    for (int i = 1; i < __argc; ++i) {
        const char* param = __argv[i];
        BOOL flag = FALSE;
        if (param[0] == '/' || param[0] == '-') {
            flag = TRUE;
            ++param;
        }
        // The last argument is the one where i + 1 equals __argc.
        info.ParseParam(param, flag, i + 1 == __argc);
    }
}

CWinApp* GetApp() { return g_pApp; }

CWnd* GetMainWnd() { return g_pApp ? g_pApp->m_pMainWnd.load() : nullptr; }

std::string GetAppName() { return g_pApp && !g_pApp->m_strAppName.empty() ? g_pApp->m_strAppName : GetApplicationName(); }

HINSTANCE GetResourceHandle() { return ::GetModuleHandleA(nullptr); }

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    CWinApp* app = GetApp();
    if (!app) return 1;
    try {
        app->m_hInstance = instance;
        app->m_strAppName = GetApplicationName();
        if (!app->InitInstance()) return 0;
        return app->Run();
    } catch (...) {
        return 1;
    }
}
