#include "update/update_run.h"

#include "framework/thread.h"
#include "platform/paths.h"
#include "report/report_channel.h"
#include "update/fetcher.h"
#include "update/game_set.h"
#include "update/update_run_steps.h"

namespace {

// Written by StartUpdate before the worker starts and only read afterwards, so it needs no lock.
UpdateRunParameters g_updateRun;
bool g_bUpdateStarted = false;

constexpr DWORD kStartPauseMs = 500;

class WindowsUpdateRunHost : public UpdateRunHost {
public:
    void SendStatus(const char* text) override {
        SendToProgressWindow(WM_STARTER_STATUS, reinterpret_cast<WPARAM>(text), 0);
    }
    void SendUpdateError(int result) override {
        SendToProgressWindow(WM_STARTER_UPDATE_ERROR, 1, static_cast<LPARAM>(result));
    }
    void SendLaunch(const std::string& program, const std::string& folder) override {
        // The texts live on this thread's stack; the send returns only after the window used them.
        SendToProgressWindow(WM_STARTER_LAUNCH, reinterpret_cast<WPARAM>(program.c_str()),
                             reinterpret_cast<LPARAM>(folder.c_str()));
    }
    std::string ProgramFolder() override {
        std::string folder;
        GetProgramFolder(folder);
        return folder;
    }
    int UpdateGameSet(const std::string& destFolder, const std::string& manifestName, int reportTag,
                      int gateThreshold, const std::string& extensions) override {
        const UpdateServers& servers = GetUpdateServers();
        // g_strStarterName was written by the job dispatch before this thread started.
        return ::UpdateGameSet(destFolder, servers.primaryBaseUrl, servers.secondaryBaseUrl, manifestName, reportTag,
                               gateThreshold, extensions, g_strStarterName);
    }
};

}  // namespace

bool StartUpdate(const char* clientName, const char* gameSetSuffix, int reportTag, int gateThreshold,
                 const char* extensions) {
    // A second run would share the fetcher and the state files with the first.
    if (g_bUpdateStarted) return false;
    g_updateRun = MakeUpdateRunParameters(clientName, gameSetSuffix, reportTag, gateThreshold, extensions);
    g_bUpdateStarted = BeginWorkerThread(&UpdateThreadProc, &g_updateRun);
    return g_bUpdateStarted;
}

DWORD WINAPI UpdateThreadProc(LPVOID parameters) {
    ::Sleep(kStartPauseMs);
    WindowsUpdateRunHost host;
    return static_cast<DWORD>(RunUpdateWith(host, *static_cast<const UpdateRunParameters*>(parameters)));
}

std::string g_strStarterName;

UpdateRunResult RunUpdate(const std::string& clientName, const std::string& gameSetSuffix, int reportTag,
                          int gateThreshold, const std::string& extensions) {
    WindowsUpdateRunHost host;
    return RunUpdateWith(host, {clientName, gameSetSuffix, reportTag, gateThreshold, extensions});
}
