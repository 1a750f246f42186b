// The update run's order of reports, the client's paths with their mixed separators, and the
// parameters StartUpdate hands over.
#include "update/update_run_steps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// Fakes the host by logging each call as one line in events, in call order. UpdateGameSet returns
// the fixed result and ProgramFolder returns the given folder, so each test compares the run's
// whole sequence.
class RecordingRun : public UpdateRunHost {
public:
    explicit RecordingRun(int result, std::string folder = "R\\rudedav-e\\")
        : m_result(result), m_folder(std::move(folder)) {}

    void SendStatus(const char* text) override { events.push_back(std::string("status ") + text); }
    // Each error line records 1 before the result code.
    void SendUpdateError(int result) override { events.push_back("error 1 " + std::to_string(result)); }
    void SendLaunch(const std::string& program, const std::string& folder) override {
        events.push_back("launch " + program + " in " + folder);
    }
    std::string ProgramFolder() override { return m_folder; }
    int UpdateGameSet(const std::string& destFolder, const std::string& manifestName, int reportTag, int gateThreshold,
                      const std::string& extensions) override {
        events.push_back("update " + destFolder + " " + manifestName + " " + std::to_string(reportTag) + " " +
                         std::to_string(gateThreshold) + " [" + extensions + "]");
        return m_result;
    }

    std::vector<std::string> events;

private:
    int m_result;
    std::string m_folder;
};

// The three status texts in code page 1250, byte for byte.
const std::string kStarting = "rozpoczynam aktualizacj\xEA plik\xF3w...";
// The literal is split because a hex escape takes every hex digit after it, so "\xB9czenia" would
// read "\xB9c" as one escape.
const std::string kFailed = "Nie nawi\xB9zano po\xB3\xB9" "czenia z serwerem.";
const std::string kFinished = "Aktualizacja plik\xF3w zako\xF1" "czona";

TEST(UpdateRun, StatusTextsAreTheCodePage1250Bytes) {
    // Compares with exact byte values, so the check does not depend on how the source file is
    // encoded.
    EXPECT_EQ(kUpdateStatusStarting, kStarting);
    EXPECT_EQ(kUpdateStatusFailed, kFailed);
    EXPECT_EQ(kUpdateStatusFinished, kFinished);
}

TEST(UpdateRun, SuccessReportsFinishedThenAsksForTheLaunch) {
    RecordingRun run(0);
    const int result = RunUpdateWith(run, MakeUpdateRunParameters("wejscie", "-g", 0, 0, "lang_pl"));
    EXPECT_EQ(result, 0);
    // The folder "R\\rudedav-e\\" loses its last component and becomes "R\\". The manifest is the
    // client name followed by the switch ("wejscie-g"), and the launch mixes separators.
    EXPECT_THAT(run.events, ElementsAre("status " + kStarting, "update R\\ wejscie-g 0 0 [lang_pl]",
                                        "status " + kFinished,
                                        "launch R\\wejscie/wejscie.exe in R/wejscie/"));
}

TEST(UpdateRun, FailureReportsTheCodeThenTheTextAndLaunchesNothing) {
    // Every nonzero result makes the run return -1, and the code is reported unchanged.
    // -2147483647 - 1 writes INT_MIN as an int, which the literal -2147483648 would not.
    for (int code : {-1, -2, -3, -112, -1002898, -2147483647 - 1}) {
        RecordingRun run(code);
        EXPECT_EQ(RunUpdateWith(run, MakeUpdateRunParameters("wejscie", "-g", 0, 0, "lang_pl")), -1);
        EXPECT_THAT(run.events, ElementsAre("status " + kStarting, "update R\\ wejscie-g 0 0 [lang_pl]",
                                            "error 1 " + std::to_string(code), "status " + kFailed));
    }
}

TEST(UpdateRun, ParametersReachTheInterpreterUnchanged) {
    // A folder with forward slashes keeps them, and a folder with spaces stays whole in every
    // path.
    RecordingRun run(0, "C:/Games/Tarmelo Zabaweko/Bazaro/rudedav-e/");
    RunUpdateWith(run, MakeUpdateRunParameters("client", "-x", 7, 3, "a;b"));
    EXPECT_THAT(run.events,
                ElementsAre("status " + kStarting, "update C:/Games/Tarmelo Zabaweko/Bazaro/ client-x 7 3 [a;b]",
                            "status " + kFinished,
                            "launch C:/Games/Tarmelo Zabaweko/Bazaro/client/client.exe in "
                            "C:/Games/Tarmelo Zabaweko/Bazaro/client/"));
}

TEST(UpdateRun, MissingExtensionListIsEmpty) {
    // A null extension list becomes an empty string, shown as [].
    const UpdateRunParameters parameters = MakeUpdateRunParameters("wejscie", "-g", 0, 0, nullptr);
    EXPECT_EQ(parameters.extensions, "");
    RecordingRun run(0);
    RunUpdateWith(run, parameters);
    EXPECT_EQ(run.events.at(1), "update R\\ wejscie-g 0 0 []");
}

TEST(UpdateRun, LongTextsAreCopiedWhole) {
    // Names of 2000 and 900 characters come through at full length.
    const std::string longName(2000, 'w');
    const UpdateRunParameters parameters =
        MakeUpdateRunParameters(longName.c_str(), "-g", 0, 0, std::string(900, 'e').c_str());
    EXPECT_EQ(parameters.clientName, longName);
    EXPECT_EQ(parameters.extensions.size(), 900u);
}

struct LaunchCase {
    std::string programFolder;
    std::string installFolder;
    std::string program;
    std::string workingFolder;
};

class ClientPaths : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(ClientPaths, ComeFromTheProgramsOwnFolder) {
    const ClientLaunch launch = MakeClientLaunch(GetParam().programFolder, "wejscie");
    EXPECT_EQ(launch.installFolder, GetParam().installFolder);
    EXPECT_EQ(launch.program, GetParam().program);
    EXPECT_EQ(launch.workingFolder, GetParam().workingFolder);
}

// The program is the install folder + name + "/" + name + ".exe". The working folder is the
// install folder without its trailing separator + "/" + name + "/". So the bare "rudedav-e\\"
// gives "" and then "/wejscie/".
INSTANTIATE_TEST_SUITE_P(
    Folders, ClientPaths,
    ::testing::Values(LaunchCase{"R\\rudedav-e\\", "R\\", "R\\wejscie/wejscie.exe", "R/wejscie/"},
                      LaunchCase{"C:\\Program Files\\Tarmelo Zabaweko\\Bazaro\\rudedav-e\\",
                                 "C:\\Program Files\\Tarmelo Zabaweko\\Bazaro\\",
                                 "C:\\Program Files\\Tarmelo Zabaweko\\Bazaro\\wejscie/wejscie.exe",
                                 "C:\\Program Files\\Tarmelo Zabaweko\\Bazaro/wejscie/"},
                      LaunchCase{"Z:/tmp/r/rudedav-e/", "Z:/tmp/r/", "Z:/tmp/r/wejscie/wejscie.exe", "Z:/tmp/r/wejscie/"},
                      LaunchCase{"rudedav-e\\", "", "wejscie/wejscie.exe", "/wejscie/"}));

}  // namespace
