// Test-only job for the real progress window: a worker thread that plays a script of reports
// over the real channel and records what each send returned.
//
// STARTER_TEST_SCRIPT names the script, one command per line:
//   status <text> | title <text> | progress <name> <total> <done> | launch <path>|<folder>
//   ena <tag> <value> | filedone <name> <tag> | updateerror <code> | sleep <ms>
//   wait <event name>     (waits for a named event that the test sets)
// STARTER_TEST_RESULTS names a file that receives "mode <g_bStarterMode>" first and then
// "<command> <result>" per report sent.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/job_dispatch.h"
#include "app/starter_app.h"
#include "framework/thread.h"
#include "report/report_channel.h"
#include "tests/support/test_results.h"

namespace {

std::vector<std::string> g_script;

using test_files::RecordResult;

std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return rest;
}

DWORD WINAPI ScriptThreadProc(LPVOID) {
    for (const std::string& line : g_script) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        int result = -1;
        if (command == "status" || command == "title") {
            const std::string text = Rest(in);
            result = SendToProgressWindow(command == "status" ? WM_STARTER_STATUS : WM_STARTER_TITLE,
                                          reinterpret_cast<WPARAM>(text.c_str()), 0);
        } else if (command == "progress") {
            StarterProgressInfo info{};
            std::string name;
            in >> name >> info.total >> info.done;
            std::strncpy(info.name, name.c_str(), sizeof info.name - 1);
            result = SendToProgressWindow(WM_STARTER_PROGRESS, reinterpret_cast<WPARAM>(&info), 0);
        } else if (command == "launch") {
            const std::string rest = Rest(in);
            const size_t bar = rest.find('|');
            const std::string path = rest.substr(0, bar);
            const std::string folder = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
            RecordResult("launch-sending");
            result = SendToProgressWindow(WM_STARTER_LAUNCH, reinterpret_cast<WPARAM>(path.c_str()),
                                          reinterpret_cast<LPARAM>(folder.c_str()));
        } else if (command == "ena" || command == "filedone" || command == "updateerror") {
            std::string first;
            long second = 0;
            in >> first;
            if (command == "updateerror") {
                result = SendToProgressWindow(WM_STARTER_UPDATE_ERROR, 1, std::atol(first.c_str()));
            } else if (command == "ena") {
                in >> second;
                result = SendToProgressWindow(WM_STARTER_ENA, std::atol(first.c_str()), second);
            } else {
                in >> second;
                result = SendToProgressWindow(WM_STARTER_FILE_DONE, reinterpret_cast<WPARAM>(first.c_str()), second);
            }
        } else if (command == "sleep") {
            DWORD ms = 0;
            in >> ms;
            ::Sleep(ms);
            continue;
        } else if (command == "wait") {
            std::string name;
            in >> name;
            HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, name.c_str());
            ::WaitForSingleObject(event, INFINITE);
            ::CloseHandle(event);
            continue;
        } else {
            continue;
        }
        RecordResult(command + " " + std::to_string(result));
    }
    RecordResult("end");
    return 0;
}

}  // namespace

void RunJobDispatch(CProgressDlg&) {
    RecordResult("mode " + std::to_string(g_bStarterMode));
    if (const char* path = std::getenv("STARTER_TEST_SCRIPT")) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) g_script.push_back(line);
        }
    }
    BeginWorkerThread(&ScriptThreadProc, nullptr);
}
