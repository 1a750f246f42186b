#include "ui/window_look.h"

#include <string>

#include "ui/dpi.h"

int WindowDpi(HWND window) {
    HDC dc = ::GetDC(window);
    if (!dc) return kBaseDpi;
    const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(window, dc);
    return dpi > 0 ? dpi : kBaseDpi;
}

SetWindowThemeCall g_pfnSetWindowTheme = nullptr;

namespace {

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

// From the system folder only, never from the program's folder or the current one. Windows 7
// without its loader update refuses the flag; the full path does the same there.
HMODULE LoadUxTheme() {
    HMODULE module = ::LoadLibraryExA("uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module) return module;
    char system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    return ::LoadLibraryA((std::string(system) + "\\uxtheme.dll").c_str());
}

// Loaded once and kept for the life of the process.
SetWindowThemeCall SetWindowThemeEntry() {
    static const SetWindowThemeCall entry = [] {
        HMODULE module = LoadUxTheme();
        if (!module) return SetWindowThemeCall{nullptr};
        // Through void*: a FARPROC takes no arguments, and the direct cast draws a warning.
        return reinterpret_cast<SetWindowThemeCall>(
            reinterpret_cast<void*>(::GetProcAddress(module, "SetWindowTheme")));
    }();
    return entry;
}

}  // namespace

void DropVisualStyle(HWND edit) {
    // Empty names select no theme at all for this window: the classic drawing.
    if (SetWindowThemeCall setTheme = g_pfnSetWindowTheme ? g_pfnSetWindowTheme : SetWindowThemeEntry()) {
        setTheme(edit, L"", L"");
    }
}
