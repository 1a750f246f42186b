#include "app/job_dispatch.h"

#include "app/progress_dlg.h"

void RunJobDispatch(CProgressDlg&) {
    // The install, update and uninstall jobs are started from here once they exist; until then
    // the window only shows itself.
}
