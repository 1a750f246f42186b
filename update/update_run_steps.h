// The update run without Windows: the order of its reports, the paths of the client it launches,
// and the hand-over of its parameters. The Windows shell (update_run.h) supplies the channel, the
// program's folder and the manifest interpreter.
#pragma once

#include <string>

// Status texts of the run (code page 1250).
extern const char kUpdateStatusStarting[];   // "rozpoczynam aktualizację plików..."
extern const char kUpdateStatusFailed[];     // "Nie nawiązano połączenia z serwerem."
extern const char kUpdateStatusFinished[];   // "Aktualizacja plików zakończona"

// What StartUpdate hands to the worker thread. The texts are copied whole.
struct UpdateRunParameters {
    std::string clientName;     // "wejscie"
    std::string gameSetSuffix;  // "-g"
    int reportTag = 0;
    int gateThreshold = 0;
    std::string extensions;     // empty when the caller gave none
};

// Builds the parameters from StartUpdate's arguments; a missing text (null) is stored as empty.
UpdateRunParameters MakeUpdateRunParameters(const char* clientName, const char* gameSetSuffix, int reportTag,
                                            int gateThreshold, const char* extensions);

// Where the game set lies and how its client is started, from the program's own folder
// ("R\rudedav-e\"): install folder D "R\", program X "R\wejscie/wejscie.exe", working folder W
// "R/wejscie/". The separators are mixed exactly so; Windows accepts both.
struct ClientLaunch {
    std::string installFolder;  // D
    std::string program;        // X = D + client + "/" + client + ".exe"
    std::string workingFolder;  // W = D without its last separator + "/" + client + "/"
};
ClientLaunch MakeClientLaunch(const std::string& programFolder, const std::string& clientName);

// The run's view of the world.
class UpdateRunHost {
public:
    virtual ~UpdateRunHost() = default;
    virtual void SendStatus(const char* text) = 0;                 // WM_STARTER_STATUS (text, 0)
    virtual void SendUpdateError(int result) = 0;                  // WM_STARTER_UPDATE_ERROR (1, result)
    virtual void SendLaunch(const std::string& program, const std::string& folder) = 0;  // WM_STARTER_LAUNCH
    virtual std::string ProgramFolder() = 0;                       // ends in a separator
    // UpdateGameSet with the process-wide base URLs.
    virtual int UpdateGameSet(const std::string& destFolder, const std::string& manifestName, int reportTag,
                              int gateThreshold, const std::string& extensions) = 0;
};

// The results of the run, the update worker's exit code. Fixed numbers: the exit code is what a
// test or a debugger sees of the thread.
enum UpdateRunResult : int {
    kUpdateRunLaunched = 0,  // the game set is up to date and the client's launch was asked for
    kUpdateRunFailed = -1,   // the pass failed; nothing launched
};

// The run: start text, one pass over the top manifest (client name + suffix), then either the
// error report and the failure text (kUpdateRunFailed) or the finished text and the launch
// request (kUpdateRunLaunched).
UpdateRunResult RunUpdateWith(UpdateRunHost& host, const UpdateRunParameters& parameters);
