// Linked into a copy of the program in place of the framework's thread start: every worker
// thread fails to start, as CreateThread does when the process is out of memory or handles.
#include "framework/thread.h"

bool BeginWorkerThread(WorkerProc, LPVOID) {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
}
