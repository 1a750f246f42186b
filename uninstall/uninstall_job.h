// The uninstall job: removes the product's desktop links, its Start-menu folder, the product
// folder in Program Files, the history folder and, through a batch file, the running
// uninstaller copy itself.
#pragma once

#include <windows.h>

// Worker entry, started by the job dispatch once the user has confirmed; the parameter is not
// used. Reports each step as the progress window's title and asks through OK boxes whenever
// something blocks it, retrying until the cause is gone. On success it ends the process with
// exit code 0 and does not return.
DWORD WINAPI UninstallThreadProc(LPVOID);
