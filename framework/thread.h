// Worker threads: started, never joined. The process ends them when it ends.
#pragma once

#include <windows.h>

using WorkerProc = DWORD(WINAPI*)(LPVOID);

// Starts proc(param) on a new thread and lets it run detached. False when it could not start.
bool BeginWorkerThread(WorkerProc proc, LPVOID param);
