#include "framework/thread.h"

bool BeginWorkerThread(WorkerProc proc, LPVOID param) {
    HANDLE thread = ::CreateThread(nullptr, 0, proc, param, 0, nullptr);
    if (!thread) return false;
    // Nobody joins a worker; the handle is not needed.
    ::CloseHandle(thread);
    return true;
}
