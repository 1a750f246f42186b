// Named semaphore (CreateSemaphoreA) with the creation's "name already existed" outcome kept.
#pragma once

#include <windows.h>

class CSemaphore {
public:
    // Creates or opens the semaphore with default security. NameExisted() tells whether
    // GetLastError() was non-zero right after the creation.
    CSemaphore(LONG initialCount, LONG maximumCount, const char* name);
    ~CSemaphore() { Close(); }
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    bool IsValid() const { return m_hObject != nullptr; }
    bool NameExisted() const { return m_dwCreateError != 0; }
    DWORD CreateError() const { return m_dwCreateError; }
    // Waits for the semaphore; true when it was taken within the time-out.
    bool Lock(DWORD timeoutMs);
    void Unlock();
    void Close();

private:
    HANDLE m_hObject = nullptr;
    DWORD m_dwCreateError = 0;
};
