// The install job: the install-folder page, then the installation laid out on disk, the
// shortcuts, the start-page offer and the start of the installed launcher.
#pragma once

#include <windows.h>

// Worker-thread entry started by the job dispatch when no install marker lies in the current
// folder. Shows the page (again after a failed copy or marker) until the user confirms or
// cancels; always ends by closing the progress window without a question. The parameter is
// ignored; returns 0.
DWORD WINAPI InstallThreadProc(LPVOID);

// Writes "<Programs>\Tarmelo Zabaweko\Bazaro\Uninstall.lnk", which starts `launcherPath` (the
// running program when null) with "/uninstall". A missing shortcut afterwards is reported in a
// message box; a missing Programs folder silently skips everything. COM must be initialised on
// the calling thread.
void CreateUninstallShortcut(const char* launcherPath);
