#include "update/update_run_steps.h"

#include "platform/path_text.h"
#include "update/interpreter.h"

const char kUpdateStatusStarting[] = "rozpoczynam aktualizację plików...";
const char kUpdateStatusFailed[] = "Nie nawiązano połączenia z serwerem.";
const char kUpdateStatusFinished[] = "Aktualizacja plików zakończona";

UpdateRunParameters MakeUpdateRunParameters(const char* clientName, const char* gameSetSuffix, int reportTag,
                                            int gateThreshold, const char* extensions) {
    UpdateRunParameters parameters;
    parameters.clientName = clientName ? clientName : "";
    parameters.gameSetSuffix = gameSetSuffix ? gameSetSuffix : "";
    parameters.reportTag = reportTag;
    parameters.gateThreshold = gateThreshold;
    parameters.extensions = extensions ? extensions : "";
    return parameters;
}

ClientLaunch MakeClientLaunch(const std::string& programFolder, const std::string& clientName) {
    ClientLaunch launch;
    // The program runs from its own folder inside the install folder, so the install folder is
    // the program's folder with its last part cut off.
    launch.installFolder = programFolder;
    CutLastPathPart(launch.installFolder);
    launch.program = launch.installFolder + clientName + "/" + clientName + ".exe";
    std::string root = launch.installFolder;
    if (EndsWithSeparator(root)) root.pop_back();
    launch.workingFolder = root + "/" + clientName + "/";
    return launch;
}

UpdateRunResult RunUpdateWith(UpdateRunHost& host, const UpdateRunParameters& parameters) {
    host.SendStatus(kUpdateStatusStarting);
    const ClientLaunch launch = MakeClientLaunch(host.ProgramFolder(), parameters.clientName);
    const int result = host.UpdateGameSet(launch.installFolder, parameters.clientName + parameters.gameSetSuffix,
                                          parameters.reportTag, parameters.gateThreshold, parameters.extensions);
    if (result != kPassOk) {
        // Every failure, local ones included, reads the same to the user; the code travels only
        // in the error report.
        host.SendUpdateError(result);
        host.SendStatus(kUpdateStatusFailed);
        return kUpdateRunFailed;
    }
    host.SendStatus(kUpdateStatusFinished);
    host.SendLaunch(launch.program, launch.workingFolder);
    return kUpdateRunLaunched;
}
