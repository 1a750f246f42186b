// The manifest scenario table (manifest_scenarios.h) run by the real UpdateGameSet under Wine: the
// real fetcher against the test server, the real state files, pack unpacker and file system. Only
// the rows whose fault the in-memory host fakes (an unopenable fetched manifest, a failing
// history write) are left to the native run.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "product/constants.h"
#include "report/report_channel.h"
#include "tests/driver/driver.h"
#include "tests/update/manifest_scenarios.h"
#include "tests/update/support/report_recorder.h"
#include "tests/update/support/test_server.h"
#include "update/fetcher.h"
#include "update/game_set.h"

namespace manifest_scenarios {
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.title; }
}  // namespace manifest_scenarios

namespace {

using manifest_scenarios::Scenario;
using update_test::IsFolder;
using update_test::ListFolder;
using update_test::ReadBytes;
using update_test::ScratchFolder;
using update_test::TestServer;
using update_test::WriteBytes;

std::string WindowsPath(std::string relative) {
    for (char& c : relative)
        if (c == '/') c = '\\';
    return relative;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A history (and its temporary file) is written in text mode: compared line by line, its CR LF line ends count as LF.
std::string AsCompared(const std::string& name, std::string content) {
    if (!EndsWith(name, ".his") && !EndsWith(name, ".his.tmp")) return content;
    std::string lines;
    for (size_t i = 0; i < content.size(); ++i)
        if (!(content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n')) lines.push_back(content[i]);
    return lines;
}

// Every file below folder by its relative name with "/" separators; the listed folders are the
// scenario's own and are not entered.
void CollectFiles(const std::string& folder, const std::string& prefix, const std::vector<std::string>& skip,
                  std::map<std::string, std::string>& files) {
    for (const std::string& name : ListFolder(folder)) {
        const std::string relative = prefix + name;
        const std::string path = folder + "\\" + name;
        if (IsFolder(path)) {
            bool own = false;
            for (const std::string& listed : skip) own = own || listed == relative;
            if (!own) CollectFiles(path, relative + "/", skip, files);
        } else {
            files[relative] = AsCompared(relative, ReadBytes(path));
        }
    }
}

// A requested name as the mirrors resolve it: empty and "." steps are nothing.
std::string Canonical(const std::string& name) {
    std::string canonical;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = name.find('/', begin);
        if (end == std::string::npos) end = name.size();
        const std::string step = name.substr(begin, end - begin);
        if (!step.empty() && step != ".") canonical += (canonical.empty() ? "" : "/") + step;
        begin = end + 1;
    }
    return canonical;
}

class ManifestScenarioWinTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(ManifestScenarioWinTest, RealPassLeavesTheGameSetAsExpected) {
    const Scenario& scenario = GetParam();
    if (scenario.fetchedManifestUnreadable || scenario.historyWriteFails)
        GTEST_SKIP() << "a fault that only the in-memory host produces";

    TestServer server(STARTER_PRIMARY_HOST, STARTER_SECONDARY_HOST);
    ASSERT_TRUE(server.Started()) << server.StartError();
    for (const auto& file : scenario.server) ASSERT_TRUE(server.Publish("primary", file.name, file.content)) << file.name;

    ScratchFolder scratch;
    const std::string game = scratch / "game";
    ASSERT_TRUE(::CreateDirectoryA(game.c_str(), nullptr));
    const std::string dest = game + "\\";
    for (const auto& file : scenario.before) ASSERT_TRUE(WriteBytes(dest + WindowsPath(file.name), file.content));
    for (const std::string& folder : scenario.folders)
        ASSERT_TRUE(::CreateDirectoryA((dest + WindowsPath(folder)).c_str(), nullptr));
    // Held as a virus scanner or a backup program would: reading and writing shared, deleting not.
    std::vector<driver::Handle> holders;
    for (const std::string& name : scenario.heldOpen) {
        holders.emplace_back(::CreateFileA((dest + WindowsPath(name)).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holders.back()) << name;
    }

    // No secondary mirror: a file the primary lacks fails at once, and every request shows in the
    // primary's log exactly once.
    UpdateServers& servers = GetUpdateServers();
    servers.primaryBaseUrl = server.BaseUrl("primary");
    servers.primaryHost = STARTER_PRIMARY_HOST;
    servers.secondaryBaseUrl.clear();
    update_test::ReportRecorder recorder;
    ASSERT_TRUE(recorder.Ready());
    const int result = UpdateGameSet(dest, servers.primaryBaseUrl, servers.secondaryBaseUrl, "top", 0,
                                     scenario.threshold, scenario.extensions, kGameSetName);
    EXPECT_EQ(result, scenario.result);

    std::vector<std::string> fetched;
    for (const auto& request : server.Requests()) {
        EXPECT_EQ(request.server, "primary");
        fetched.push_back(Canonical(request.path.substr(request.path.rfind("/g/", 0) == 0 ? 3 : 0)));
    }
    EXPECT_EQ(fetched, scenario.fetched);

    std::map<std::string, std::string> expected;
    std::map<std::string, std::string> actual;
    for (const auto& file : scenario.after) {
        expected[file.name] = AsCompared(file.name, file.content);
        // Names that leave the game set ("../victim.dat") are looked at where they lie.
        if (file.name.rfind("../", 0) == 0) actual[file.name] = AsCompared(file.name, ReadBytes(dest + WindowsPath(file.name)));
    }
    CollectFiles(game, "", scenario.folders, actual);
    EXPECT_EQ(actual, expected);
    for (const std::string& folder : scenario.folders) EXPECT_TRUE(IsFolder(dest + WindowsPath(folder))) << folder;

    std::vector<int> ena;
    for (const update_test::Report& report : recorder.Reports(WM_STARTER_ENA)) {
        EXPECT_EQ(report.first, 0) << "report tag";
        ena.push_back(static_cast<int>(report.param));
    }
    EXPECT_EQ(ena, scenario.ena);
}

std::string RowName(const ::testing::TestParamInfo<Scenario>& info) { return "row" + std::to_string(info.index); }

INSTANTIATE_TEST_SUITE_P(Table, ManifestScenarioWinTest, ::testing::ValuesIn(manifest_scenarios::Scenarios()),
                         RowName);

}  // namespace
