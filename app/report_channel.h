// Sending reports from a job to the progress window, the trace sink, and the process-wide
// values the parts of the program share.
#pragma once

#include <windows.h>

#include <string>

#include "app/report_messages.h"

// Looks up the application's main window; with none, returns 0 and sends nothing. Otherwise
// sends the message synchronously (the caller waits for the handler) and returns 1.
int SendToProgressWindow(UINT message, WPARAM wParam, LPARAM lParam);

// Diagnostic trace: one line per call. Discarded unless the environment variable
// STARTER_TRACE_FILE names a file, to which lines are then appended.
void StarterTrace(const std::string& line);

// 0 at start, only ever set to 1: the next close request of the progress window asks nothing.
extern volatile int g_bCloseWithoutPrompt;
// Written once before the update thread starts, read by the update afterwards.
extern std::string g_strStarterName;
// Caption of the uninstall question and of every message box of the uninstall job.
extern const std::string g_strUninstallCaption;
