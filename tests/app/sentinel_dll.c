/* A stand-in for a DLL planted beside the installer. It exports nothing and does nothing but
   record that it was loaded: on process attach it writes its own path into
   <STARTER_SENTINEL_DIR>\<its file name>.loaded. Only kernel32 is used, so loading it cannot
   pull in anything else. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char self[MAX_PATH];
    char marker[MAX_PATH + 16];
    const DWORD selfLength = GetModuleFileNameA(instance, self, MAX_PATH);
    const DWORD folderLength = GetEnvironmentVariableA("STARTER_SENTINEL_DIR", marker, MAX_PATH);
    if (selfLength == 0 || selfLength >= MAX_PATH || folderLength == 0 || folderLength >= MAX_PATH) return TRUE;
    const char* name = self;
    for (const char* c = self; *c; ++c)
        if (*c == '\\' || *c == '/') name = c + 1;
    lstrcatA(marker, "\\");
    lstrcatA(marker, name);
    lstrcatA(marker, ".loaded");
    HANDLE file = CreateFileA(marker, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS, 0, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, self, selfLength, &written, NULL);
        CloseHandle(file);
    }
    return TRUE;
}
