// The uninstall branch of the job dispatch, for the test program: the question, then the job.
// Runs nothing in the starter mode.
#include <windows.h>

#include "app/job_dispatch.h"
#include "app/starter_app.h"
#include "framework/thread.h"
#include "product/constants.h"
#include "report/report_channel.h"
#include "uninstall/uninstall_job.h"

void RunJobDispatch(CProgressDlg&) {
    if (g_bStarterMode != 0) return;
    // Anything but an explicit Yes (also a box that could not be shown) uninstalls nothing.
    if (::MessageBoxA(nullptr, "Czy na pewno chcesz odinstalować Tarmelo Zabaweko?", g_strUninstallCaption,
                      MB_YESNO) != IDYES) {
        ::ExitProcess(0);
    }
    BeginWorkerThread(&UninstallThreadProc, nullptr);
}
