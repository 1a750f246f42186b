/*
 * Wraps a Win32 semaphore handle, which is closed on destruction, and keeps the creation's last
 * error.
 */
#include "framework/semaphore.h"

CSemaphore::CSemaphore(LONG initialCount, LONG maximumCount, const char* name) {
    ::SetLastError(0);
    m_hObject = ::CreateSemaphoreA(nullptr, initialCount, maximumCount, name);
    // The error was reset beforehand, so an earlier call's error cannot show here as a name that
    // already existed.
    m_dwCreateError = ::GetLastError();
}

bool CSemaphore::Lock(DWORD timeoutMs) {
    return m_hObject && ::WaitForSingleObject(m_hObject, timeoutMs) == WAIT_OBJECT_0;
}

void CSemaphore::Unlock() {
    if (m_hObject) ::ReleaseSemaphore(m_hObject, 1, nullptr);
}

void CSemaphore::Close() {
    if (m_hObject) {
        ::CloseHandle(m_hObject);
        m_hObject = nullptr;
    }
}
