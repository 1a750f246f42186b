// How the program's windows are drawn on a given screen: its density, and the visual style of
// the skinned edits.
#pragma once

#include <windows.h>

// Vertical dots per inch of the window's display (LOGPIXELSY of its device context): 96 at
// 100 %, 144 at 150 %. 96 when it cannot be read. Thread of the window.
int WindowDpi(HWND window);

// Draws the edit without the visual style's border, so that it shows only the colours its
// dialog gives it, as under the classic look the skin was drawn for. uxtheme is loaded at run
// time from the system folder; without it (or before Windows XP) nothing needs doing.
void DropVisualStyle(HWND edit);

// The call DropVisualStyle makes; null (the default) means uxtheme's SetWindowTheme. A test sets
// its own to see what the program asks for, since Wine draws the edit's border alike either way.
using SetWindowThemeCall = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
extern SetWindowThemeCall g_pfnSetWindowTheme;
