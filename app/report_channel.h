// Sending reports from a job to the progress window, the trace sink, and the process-wide
// values the parts of the program share.
#pragma once

#include <windows.h>

#include <string>

#include "app/report_messages.h"

// Looks up the application's main window; with none, returns 0 and sends nothing. Otherwise
// sends the message synchronously (the caller waits for the handler) and returns 1.
int SendToProgressWindow(UINT message, WPARAM wParam, LPARAM lParam);

// Diagnostic trace: one line per call, handed to g_pfnTraceSink. Any thread.
void StarterTrace(const std::string& line);

// Where trace lines go. The program's sink is the debugger output (OutputDebugStringA), read
// with a debugger or DebugView. Never taken from the environment: the program runs elevated,
// and a path named there would let any program of the user's make it write where it pleases.
// Only a test program replaces it, before any thread starts.
using TraceSink = void (*)(const std::string& line);
extern TraceSink g_pfnTraceSink;

// 0 at start, only ever set to 1: the next close request of the progress window asks nothing.
extern volatile int g_bCloseWithoutPrompt;
// Written once before the update thread starts, read by the update afterwards.
extern std::string g_strStarterName;
// Caption of the uninstall question and of every message box of the uninstall job.
extern const std::string g_strUninstallCaption;
