// The window's side of the report channel: the progress window registers itself here, and the
// flag that lets it close without a question lives here, since jobs set it before they close it.
#pragma once

#include <windows.h>

// Registers the window that SendToProgressWindow sends to; null: none. The progress window calls
// it once it exists (main thread); a test harness may register its own window instead. Published
// atomically: workers read it while they report.
void SetProgressWindow(HWND window);
// The window registered now, or null. Any thread.
HWND GetProgressWindow();

// 0 at start, only ever set to 1: the next close request of the progress window asks nothing.
// Set by the window's OK path and launch message and by the install job before it closes the
// window; read by the window's close request and by the install-folder page.
extern volatile int g_bCloseWithoutPrompt;
