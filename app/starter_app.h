// Start-up: the command-line switches, the single-instance guards, the direct client launch and
// the modal run of the progress window.
#pragma once

#include "framework/app.h"
#include "platform/opengl_check.h"

// 1 at start; the switches "uninstall" and "uninstall2" clear it. Written only while the command
// line is walked, before any thread starts.
extern int g_bStarterMode;

// Where start-up reads the screen's first pixel format from; test programs replace it.
extern PixelFormatProbe g_pfnPixelFormatProbe;

class CStarterCommandLineInfo : public CCommandLineInfo {
public:
    // Acts on the exact, case-sensitive switch words "delpreinstal", "uninstall" (never returns)
    // and "uninstall2"; ignores everything else.
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;
};

class CStarterApp : public CWinApp {
public:
    // Runs everything and ends the process (exit code 0) once the progress window has closed, or
    // returns false when start-up ends early (a second starter, a running client), so that no
    // message loop runs and the program ends.
    BOOL InitInstance() override;
};

// Starts the game client from its installed place, next to the launcher's folder, with the client
// argument string. The result is not looked at.
void LaunchClient();

// The two guards. True when start-up may continue; false when it ends here (a second starter,
// or a running client that has just been started again).
bool RunSingleInstanceGuards();
