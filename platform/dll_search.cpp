#include "platform/dll_search.h"

#include <delayimp.h>

#include <cstring>
#include <string>

namespace {

// DLLs that system code loads by bare name while this program runs: GDI's pixel-format query
// loads opengl32, themed controls bring in uxtheme.
const char* const kLoadedByNameForUs[] = {"opengl32.dll", "uxtheme.dll"};

// DLLs whose version the application manifest chooses (common controls 6). The loader takes them
// from the side-by-side store through the process's activation context when they are loaded by
// name; a load by full path would bypass that and give the old version 5 controls.
bool BoundByManifest(const char* name) {
    return ::lstrcmpiA(name, "comctl32.dll") == 0;
}

// Delay-load notification hook: WinINet and the common controls are imported through
// delay-load libraries (see app/CMakeLists.txt), so they are loaded on the first call, after
// RestrictDllSearchToSystemFolder. Loading them here by full path keeps the program's folder out
// even on a Windows 7 without SetDefaultDllDirectories.
FARPROC WINAPI LoadDelayedImport(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary || BoundByManifest(info->szDll)) return nullptr;
    return reinterpret_cast<FARPROC>(LoadSystemLibrary(info->szDll));
}

}  // namespace

// Read by MinGW's delay-load helper (__delayLoadHelper2) before each DLL it loads.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = &LoadDelayedImport;
}

HMODULE LoadSystemLibrary(const char* name) {
    char folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::string path = std::string(folder, length) + "\\" + name;
    // Its own dependencies are then looked for beside it, in the system folder, first.
    return ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void RestrictDllSearchToSystemFolder() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const FARPROC found = ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(found));
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;

    ::SetDllDirectoryA("");
    for (const char* name : kLoadedByNameForUs) LoadSystemLibrary(name);
}
