// The update-and-launch job: a worker thread brings the game set up to date and, on success,
// asks the progress window to start the game client.
#pragma once

#include <windows.h>

#include <string>

#include "update/update_run_steps.h"

// The game set's name ("rudedav-e"), which names the starter's folder and files. Written by the
// job dispatch before StartUpdate, read afterwards by the run, which hands it to the pass.
extern std::string g_strStarterName;

// Copies the run's parameters (extensions may be null: no extension is defined) into
// process-wide storage and starts UpdateThreadProc on a worker thread; returns at once. One run
// per process: false, and nothing started, when a run was already started or the thread could
// not start. Progress window's thread.
bool StartUpdate(const char* clientName, const char* gameSetSuffix, int reportTag, int gateThreshold,
                 const char* extensions);

// The worker: waits 500 ms (the progress window settles first), then returns RunUpdate's result
// as its exit code. The parameter is the storage StartUpdate filled.
DWORD WINAPI UpdateThreadProc(LPVOID parameters);

// Reports "rozpoczynam aktualizację plików...", runs UpdateGameSet over the install folder (the
// folder above the program's own) with the manifest clientName + gameSetSuffix, then reports the
// outcome: kUpdateRunLaunched after "Aktualizacja plików zakończona" and WM_STARTER_LAUNCH of
// the client; kUpdateRunFailed after WM_STARTER_UPDATE_ERROR (1, code) and "Nie nawiązano
// połączenia z serwerem.". Worker thread.
UpdateRunResult RunUpdate(const std::string& clientName, const std::string& gameSetSuffix, int reportTag,
                          int gateThreshold, const std::string& extensions);
