// The jobs' side of the report channel: sending reports to the progress window, and the trace
// sink. Below the jobs; it knows the window only as the handle the window registered
// (report/progress_window.h).
#pragma once

#include <windows.h>

#include <string>

#include "report/report_messages.h"

// Looks up the progress window; with none registered, returns 0 and sends nothing. Otherwise
// sends the message synchronously (the caller waits for the handler) and returns 1. Any thread.
int SendToProgressWindow(UINT message, WPARAM wParam, LPARAM lParam);

// Diagnostic trace: one line per call, handed to g_pfnTraceSink. Any thread.
void StarterTrace(const std::string& line);

// Where trace lines go. The program's sink is the debugger output (OutputDebugStringA), read
// with a debugger or DebugView. Never taken from the environment: the program runs elevated,
// and a path named there would let any program of the user's make it write where it pleases.
// Only a test program replaces it, before any thread starts.
using TraceSink = void (*)(const std::string& line);
extern TraceSink g_pfnTraceSink;
