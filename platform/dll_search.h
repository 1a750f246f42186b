// Where the program looks for DLLs. It runs elevated, the installer first from the user's
// Downloads folder, where any file may lie beside it; a DLL found there would run with
// administrator rights.
#pragma once

#include <windows.h>

// Takes the program's folder and the current folder out of the DLL search, so that every DLL
// loaded by name from then on (by this program, by the delay-load helper, or by system code on
// its behalf, such as GDI loading opengl32 for the pixel-format query) comes from the system
// folder. Call it first thing, before anything loads a DLL; main thread, once.
// Uses SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32), looked up at run time because
// Windows 7 has it only with KB2533623. Without it: SetDllDirectoryA(""), which drops the
// current folder only, and the DLLs that system code is known to load by name for this program
// are loaded from the system folder ahead of time, so the later load by name finds them loaded.
void RestrictDllSearchToSystemFolder();

// The system folder's copy of `name` ("wininet.dll"), loaded by its full path; nullptr when it
// cannot be loaded. Any thread.
HMODULE LoadSystemLibrary(const char* name);
