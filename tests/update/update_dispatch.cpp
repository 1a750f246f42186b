// Job dispatch of the update-run test program: the update-and-launch branch, as the installed
// launcher takes it. A hook on the window's thread writes every report the window receives to
// the file named by STARTER_TEST_RESULTS, one line each, in the order the window got them:
//   status <text> | ena <tag> <value> | error <first> <code> | launch <program>|<folder>
//   filedone <name> <tag>
// STARTER_TEST_PRIMARY_URL, when set, replaces the build's mirrors by that one primary base URL.
// STARTER_TEST_SECONDARY_URL then gives it a secondary again, and STARTER_TEST_UPDATE_PUBLIC_KEY
// the publication key to verify with: without it none is, whatever key starter.exe is built
// with, so the tests of unsigned servers run as they always did.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/job_dispatch.h"
#include "app/progress_dlg.h"
#include "product/constants.h"
#include "report/report_channel.h"
#include "tests/support/test_results.h"
#include "update/fetcher.h"
#include "update/publication.h"
#include "update/update_run.h"

namespace {

using test_files::RecordResult;

// Runs on the window's thread while each sent message is delivered, before the window handles it.
LRESULT CALLBACK RecordReports(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION) {
        const CWPSTRUCT& sent = *reinterpret_cast<const CWPSTRUCT*>(lp);
        switch (sent.message) {
        case WM_STARTER_STATUS:
            RecordResult(std::string("status ") + reinterpret_cast<const char*>(sent.wParam));
            break;
        case WM_STARTER_ENA:
            RecordResult("ena " + std::to_string(static_cast<long>(sent.wParam)) + " " +
                   std::to_string(static_cast<long>(sent.lParam)));
            break;
        case WM_STARTER_UPDATE_ERROR:
            RecordResult("error " + std::to_string(static_cast<long>(sent.wParam)) + " " +
                   std::to_string(static_cast<long>(sent.lParam)));
            break;
        case WM_STARTER_LAUNCH:
            RecordResult(std::string("launch ") + reinterpret_cast<const char*>(sent.wParam) + "|" +
                   reinterpret_cast<const char*>(sent.lParam));
            break;
        case WM_STARTER_FILE_DONE:
            RecordResult(std::string("filedone ") + reinterpret_cast<const char*>(sent.wParam) + " " +
                   std::to_string(static_cast<long>(sent.lParam)));
            break;
        }
    }
    return ::CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

void RunJobDispatch(CProgressDlg&) {
    ::SetWindowsHookExA(WH_CALLWNDPROC, &RecordReports, nullptr, ::GetCurrentThreadId());
    // A test's own mirror, on a port of its choosing, in place of the build's two.
    if (const char* mirror = std::getenv("STARTER_TEST_PRIMARY_URL")) {
        GetUpdateServers().primaryBaseUrl = mirror;
        GetUpdateServers().secondaryBaseUrl.clear();
    }
    if (const char* mirror = std::getenv("STARTER_TEST_SECONDARY_URL")) GetUpdateServers().secondaryBaseUrl = mirror;
    if (const char* key = std::getenv("STARTER_TEST_UPDATE_PUBLIC_KEY")) UpdatePublicKey() = key;
    g_strStarterName = kGameSetName;
    const bool started = StartUpdate(kClientName, "-g", 0, 0, "lang_pl");
    RecordResult(started ? "started" : "not started");
    // One run per process: a second request is refused and starts nothing.
    RecordResult(StartUpdate(kClientName, "-g", 0, 0, "lang_pl") ? "second started" : "second refused");
}
