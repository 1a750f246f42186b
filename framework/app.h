// The application object, the command-line walk and the process entry point.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "framework/window.h"

// Walks the command line for CWinApp::ParseCommandLine. Derived classes override ParseParam.
class CCommandLineInfo {
public:
    virtual ~CCommandLineInfo() = default;
    // Called once per argument, left to right, after one leading "/" or "-" has been removed
    // (bFlag tells whether one was). bLast is true for the last argument.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) = 0;
};

// One global instance per program. Its constructor registers it; WinMain runs InitInstance and,
// only if that returns true, a message loop.
class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp() = default;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int Run();
    void ParseCommandLine(CCommandLineInfo& info) const;

    HINSTANCE m_hInstance = nullptr;
    std::string m_strAppName;        // the executable's file name without extension
    // Written on the main thread, read by workers (the install job centres it, the page takes it as
    // its owner): published atomically.
    std::atomic<CWnd*> m_pMainWnd{nullptr};
};

CWinApp* GetApp();
// The application's main window object, or nullptr.
CWnd* GetMainWnd();
// The executable's file stem; the caption of message boxes that have none of their own.
std::string GetAppName();
HINSTANCE GetResourceHandle();
