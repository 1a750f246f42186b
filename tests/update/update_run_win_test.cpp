// The update run end to end under Wine: the real program (its update-run variant, whose dispatch
// always takes the update-and-launch branch) laid out as an installation R\rudedav-e\rudedav-e.exe,
// the test server on the build's default mirror addresses, and the sample game client. The window
// receives every report; a hook in the test program writes them down in order.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "product/constants.h"
#include "tests/driver/driver.h"
#include "tests/update/manifest_scenarios.h"
#include "tests/update/support/test_server.h"
#include "tools/sample_client/sample_client.h"

using update_test::ConnectLoopback;

namespace {

using update_test::ReadBytes;
using update_test::ScratchFolder;
using update_test::WineToUnixPath;
using update_test::WriteBytes;

const char kPython[] = "Z:\\usr\\bin\\python3";

// The port of a base URL "http://127.0.0.1:8701/g/".
int PortOf(const std::string& baseUrl) {
    const size_t colon = baseUrl.find(':', baseUrl.find("//") + 2);
    return colon == std::string::npos ? 80 : std::atoi(baseUrl.c_str() + colon + 1);
}

// An HTTP request to the control port; the status, 0 without an answer.
int Control(int port, const std::string& method, const std::string& target, const std::string& body) {
    SOCKET s = ConnectLoopback(port);
    if (s == INVALID_SOCKET) return 0;
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: control\r\nConnection: close\r\n" +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string response;
    if (::send(s, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size())) {
        char buffer[4096];
        for (int n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, static_cast<size_t>(n));
    }
    ::closesocket(s);
    return response.size() > 12 ? std::atoi(response.c_str() + 9) : 0;
}

// The test server on the mirror addresses the program was built with, both mirrors serving one
// folder. Other test runs on this machine may hold those ports for a while: the start is retried
// until they are free.
class DefaultMirrors {
public:
    explicit DefaultMirrors(const std::string& root) {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        const std::string unixRoot = WineToUnixPath(root);
        const std::string ready = m_scratch / "ready";
        const std::string serve = " --serve \"primary=" + std::to_string(PortOf(STARTER_PRIMARY_BASE_URL)) + ":" +
                                  STARTER_PRIMARY_HOST + ":" + unixRoot + "\" --serve \"secondary=" +
                                  std::to_string(PortOf(STARTER_SECONDARY_BASE_URL)) + ":" +
                                  STARTER_SECONDARY_HOST + ":" + unixRoot + "\"";
        for (int attempt = 0; attempt < 40 && !m_controlPort; ++attempt) {
            ::DeleteFileA(ready.c_str());
            std::string commandLine = std::string("\"") + kPython + "\" \"" + TEST_SERVER_SCRIPT + "\"" + serve +
                                      " --control 0 --ready-file \"" + WineToUnixPath(m_scratch.Path()) +
                                      "/ready\" --detach --lifeline";
            STARTUPINFOA startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            if (!::CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process)) {
                m_error = "cannot start the server";
                return;
            }
            if (process.hThread) ::CloseHandle(process.hThread);
            if (process.hProcess) ::CloseHandle(process.hProcess);
            std::string line;
            for (DWORD start = ::GetTickCount(); (line = ReadBytes(ready)).empty() && ::GetTickCount() - start < 3000;)
                ::Sleep(20);
            const size_t control = line.find("control=");
            if (control != std::string::npos) {
                m_controlPort = std::atoi(line.c_str() + control + 8);
            } else {
                m_error = "ports " + std::to_string(PortOf(STARTER_PRIMARY_BASE_URL)) + "/" +
                          std::to_string(PortOf(STARTER_SECONDARY_BASE_URL)) + " stayed busy";
                ::Sleep(1500);
            }
        }
        if (!m_controlPort) return;
        m_lifeline = ConnectLoopback(m_controlPort);
        const std::string lifeline = "GET /__control/lifeline HTTP/1.1\r\nHost: control\r\n\r\n";
        if (m_lifeline == INVALID_SOCKET ||
            ::send(m_lifeline, lifeline.data(), static_cast<int>(lifeline.size()), 0) != static_cast<int>(lifeline.size())) {
            m_error = "no lifeline";
            m_controlPort = 0;
        }
    }
    ~DefaultMirrors() {
        if (m_controlPort) Control(m_controlPort, "POST", "/__control/quit", "");
        if (m_lifeline != INVALID_SOCKET) ::closesocket(m_lifeline);
        // The ports must be free for the next test before this one ends.
        for (int i = 0; i < 100 && PortsListening(); ++i) ::Sleep(20);
    }
    DefaultMirrors(const DefaultMirrors&) = delete;
    DefaultMirrors& operator=(const DefaultMirrors&) = delete;

    bool Started() const { return m_controlPort != 0; }
    const std::string& Error() const { return m_error; }
    bool SetState(const std::string& server, const std::string& state) const {
        return Control(m_controlPort, "POST", "/__control/state",
                       "{\"server\": \"" + server + "\", \"state\": \"" + state + "\"}") == 200;
    }

private:
    static bool PortsListening() {
        for (int port : {PortOf(STARTER_PRIMARY_BASE_URL), PortOf(STARTER_SECONDARY_BASE_URL)}) {
            SOCKET s = ConnectLoopback(port);
            if (s != INVALID_SOCKET) {
                ::closesocket(s);
                return true;
            }
        }
        return false;
    }

    ScratchFolder m_scratch;
    std::string m_error;
    int m_controlPort = 0;
    SOCKET m_lifeline = INVALID_SOCKET;
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::string Normalised(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    while (!path.empty() && path.back() == '\\') path.pop_back();
    std::transform(path.begin(), path.end(), path.begin(), [](char c) { return static_cast<char>(::tolower(c)); });
    return path;
}

// CP1250 bytes of the three status texts.
const std::string kStarting = "rozpoczynam aktualizacj\xEA plik\xF3w...";
const std::string kFailed = "Nie nawi\xB9zano po\xB3\xB9" "czenia z serwerem.";
const std::string kFinished = "Aktualizacja plik\xF3w zako\xF1" "czona";

// An installation R\rudedav-e\rudedav-e.exe of the update-run program, a mirror folder, and the
// files the run leaves. R is the scratch folder's "install" folder.
class UpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = m_scratch / "install";
        m_mirror = m_scratch / "mirror";
        m_results = m_scratch / "results.txt";
        ASSERT_TRUE(::CreateDirectoryA(m_root.c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryA(m_mirror.c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryA((m_root + "\\rudedav-e").c_str(), nullptr));
        ASSERT_TRUE(::CopyFileA(driver::UnixToWinePath(UPDATE_RUN_EXE).c_str(),
                                (m_root + "\\rudedav-e\\rudedav-e.exe").c_str(), FALSE));
        ASSERT_TRUE(WriteBytes(m_root + "\\rudedav-e\\rudedav-e.x", "C:\\installer.exe\r\n"));
        ASSERT_TRUE(WriteBytes(m_root + "\\rudedav-e\\rudedav-e.ver", "66\r\n"));
    }

    // mirror: a primary base URL in place of the build's mirrors (no secondary), or empty.
    driver::Process StartProgram(const std::string& mirror = std::string()) {
        driver::StartOptions options;
        options.commandLine = "\"" + m_root + "\\rudedav-e\\rudedav-e.exe\"";
        options.workingFolder = m_root + "\\rudedav-e";
        options.environment = {{"STARTER_TEST_RESULTS", m_results},
                               {"STARTER_TEST_PIXEL_FLAGS", "0x24"},
                               {kSampleClientRecordDirVariable, m_scratch.Path()},
                               {kSampleClientExitAfterVariable, "1500"}};
        if (!mirror.empty()) options.environment.push_back({"STARTER_TEST_PRIMARY_URL", mirror});
        return driver::Process::Start(options);
    }

    std::vector<std::string> Results() const { return test_files::ReadLines(m_results); }

    // Waits until a result line satisfies the predicate.
    template <typename Predicate>
    bool WaitForResult(Predicate predicate, DWORD timeoutMs) const {
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < timeoutMs; ::Sleep(50)) {
            for (const std::string& line : Results())
                if (predicate(line)) return true;
        }
        return false;
    }

    ScratchFolder m_scratch;
    std::string m_root;
    std::string m_mirror;
    std::string m_results;
};

TEST_F(UpdateRunTest, UpdatesTheGameSetThenLaunchesTheClientWithItsArguments) {
    // The published game set: the fixtures, the sample client as "wejscie\wejscie.exe" and a pack.
    const std::string fixtures = driver::UnixToWinePath(UPDATE_FIXTURES) + "\\manifests\\e2e\\";
    for (const char* name : {"wejscie-g.cfg", "common.cfg", "wejscie/lang/pl.txt", "wejscie/lang/en.txt",
                             "data/readme.txt"}) {
        std::string source = fixtures + name;
        std::replace(source.begin(), source.end(), '/', '\\');
        const std::string bytes = ReadBytes(source);
        ASSERT_FALSE(bytes.empty()) << source;
        ASSERT_TRUE(WriteBytes(m_mirror + "\\" + name, bytes));
    }
    const std::string client = ReadBytes(driver::UnixToWinePath(SAMPLE_CLIENT_EXE));
    ASSERT_FALSE(client.empty());
    ASSERT_TRUE(WriteBytes(m_mirror + "\\wejscie\\wejscie.exe", client));
    ASSERT_TRUE(WriteBytes(m_mirror + "\\data\\bundle.pck",
                           manifest_scenarios::PackArchive({{"data/unpacked/one.txt", "one"}, {"two.txt", "two"}})));
    ASSERT_TRUE(WriteBytes(m_mirror + "\\rudedav-e\\rudedav-e.nv", "new starter"));

    DefaultMirrors mirrors(m_mirror);
    ASSERT_TRUE(mirrors.Started()) << mirrors.Error();
    driver::Process program = StartProgram();
    ASSERT_TRUE(program.ok()) << program.error();

    // The window closes itself after the launch, which ends the program.
    ASSERT_TRUE(program.WaitExit(60000).has_value()) << ReadBytes(m_results);
    const std::string record = m_scratch / kSampleClientRecordFile;
    for (DWORD start = ::GetTickCount(); ReadBytes(record).empty() && ::GetTickCount() - start < 15000;) ::Sleep(50);

    const std::vector<std::string> results = Results();
    // The start texts and the launch, in order; the fetcher's "otwieranie" texts in between.
    std::vector<std::string> own;
    for (const std::string& line : results)
        if (!StartsWith(line, "status otwieranie ") && !StartsWith(line, "filedone ")) own.push_back(line);
    // Mixed separators exactly as built: X = R\ + "wejscie/wejscie.exe", W = R + "/wejscie/".
    const std::string clientProgram = m_root + "\\wejscie/wejscie.exe";
    const std::string clientFolder = m_root + "/wejscie/";
    EXPECT_EQ(own, (std::vector<std::string>{"started", "second refused", "status " + kStarting, "ena 0 11",
                                             "status " + kFinished, "launch " + clientProgram + "|" + clientFolder}))
        << ReadBytes(m_results);
    EXPECT_TRUE(std::find(results.begin(), results.end(),
                          "status otwieranie " STARTER_PRIMARY_BASE_URL "wejscie-g.cfg") != results.end());
    EXPECT_TRUE(std::find(results.begin(), results.end(), "filedone wejscie.exe -1") != results.end());

    // The client ran from its folder with the client argument string.
    const std::vector<std::string> run = test_files::ReadLines(record);
    ASSERT_EQ(run.size(), 3u) << ReadBytes(record);
    EXPECT_EQ(run[1], std::string("args=") + kClientArguments);
    EXPECT_EQ(Normalised(run[2].substr(4)), Normalised(m_root + "\\wejscie"));

    // The game set as the manifests left it.
    EXPECT_EQ(ReadBytes(m_root + "\\wejscie\\wejscie.exe"), client);
    EXPECT_EQ(ReadBytes(m_root + "\\wejscie\\lang\\pl.txt"), ReadBytes(m_mirror + "\\wejscie\\lang\\pl.txt"));
    EXPECT_EQ(::GetFileAttributesA((m_root + "\\wejscie\\lang\\en.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadBytes(m_root + "\\data\\unpacked\\one.txt"), "one");
    EXPECT_EQ(ReadBytes(m_root + "\\two.txt"), "two");
    EXPECT_EQ(::GetFileAttributesA((m_root + "\\data\\bundle.pck").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesA((m_root + "\\rudedav-e\\rudedav-e.nv").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadBytes(m_root + "\\wejscie-g.cfg"), ReadBytes(m_mirror + "\\wejscie-g.cfg"));
    EXPECT_EQ(ReadBytes(m_root + "\\common.cfg"), ReadBytes(m_mirror + "\\common.cfg"));
    EXPECT_EQ(test_files::ReadLines(m_root + "\\wejscie-g.cfg.his"),
              (std::vector<std::string>{"file: 1 wejscie/wejscie.exe", "file: 2 wejscie/lang/pl.txt"}));
    EXPECT_EQ(test_files::ReadLines(m_root + "\\common.cfg.his"),
              (std::vector<std::string>{"file: 3 data/readme.txt", "file: 1 data/bundle.pck"}));
}

TEST_F(UpdateRunTest, UnreachableMirrorsEndWithTheFailureTextAndNoLaunch) {
    DefaultMirrors mirrors(m_mirror);
    ASSERT_TRUE(mirrors.Started()) << mirrors.Error();
    // Ours, then closed: connections to both addresses are refused.
    ASSERT_TRUE(mirrors.SetState("primary", "down"));
    ASSERT_TRUE(mirrors.SetState("secondary", "down"));

    driver::Process program = StartProgram();
    ASSERT_TRUE(program.ok()) << program.error();
    ASSERT_TRUE(WaitForResult([](const std::string& line) { return line == "status " + kFailed; }, 60000))
        << ReadBytes(m_results);
    // Time for a launch that must not come.
    ::Sleep(2000);
    EXPECT_FALSE(program.WaitExit(0).has_value()) << "the window must stay open";

    std::vector<std::string> own;
    for (const std::string& line : Results())
        if (!StartsWith(line, "status otwieranie ")) own.push_back(line);
    EXPECT_EQ(own, (std::vector<std::string>{"started", "second refused", "status " + kStarting, "error 1 -1",
                                             "status " + kFailed}));
    EXPECT_TRUE(ReadBytes(m_scratch / kSampleClientRecordFile).empty());
    EXPECT_EQ(::GetFileAttributesA((m_root + "\\wejscie-g.cfg.new").c_str()), INVALID_FILE_ATTRIBUTES);
    program.Kill();
}

// True while some process holds the starter's guard.
bool StarterGuardHeld() {
    ::SetLastError(0);
    HANDLE probe = ::CreateSemaphoreA(nullptr, 1, 1, "semafor_starter");
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (probe) ::CloseHandle(probe);
    return existed;
}

// The window closed while a file is coming in and every byte is reported: the worker is in a
// read, in a report, or between the two, and is never told. Each time the program must end at
// once with exit code 0 (no use of the window or of anything else after it is gone), and its
// guard must stay taken for as long as the program runs.
TEST_F(UpdateRunTest, ClosingTheWindowMidTransferEndsTheProgramCleanlyEveryTime) {
    update_test::TestServer server(STARTER_PRIMARY_HOST, STARTER_SECONDARY_HOST);
    ASSERT_TRUE(server.Started()) << server.StartError();
    ASSERT_TRUE(server.Publish("primary", "wejscie-g.cfg", "file: 1 big.dat\n"));
    ASSERT_TRUE(server.Publish("primary", "big.dat", std::string(1 << 20, 'b')));
    // A byte a millisecond: a transfer held open, and a stream of reports, for as long as needed.
    ASSERT_TRUE(server.SetRule(R"({"path": "/g/big.dat", "mode": "trickle", "interval_ms": 1})"));
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ::DeleteFileA(m_results.c_str());
        driver::Process program = StartProgram(server.BaseUrl("primary"));
        ASSERT_TRUE(program.ok()) << program.error();
        ASSERT_TRUE(WaitForResult([](const std::string& line) {
            return StartsWith(line, "status otwieranie ") && line.size() > 7 && line.compare(line.size() - 7, 7, "big.dat") == 0;
        }, 30000)) << ReadBytes(m_results);
        HWND window = driver::WaitWindowPrefix("Instalator Tarmelo Zabaweko", 5000, program.pid());
        ASSERT_NE(window, nullptr);
        ::Sleep(static_cast<DWORD>(round * 17 % 60));  // somewhere else in the worker's loop each time
        EXPECT_TRUE(StarterGuardHeld());
        // Enter: the window closes at once, without a question.
        ASSERT_TRUE(::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0));
        // Watched while the program ends: a guard that is free while the program still runs lets
        // a second starter work beside this one's worker.
        bool freeTooEarly = false;
        std::optional<DWORD> code;
        for (DWORD start = ::GetTickCount(); !code && ::GetTickCount() - start < 10000;) {
            const bool held = StarterGuardHeld();
            code = program.WaitExit(0);
            if (!held && !code) freeTooEarly = true;
        }
        ASSERT_TRUE(code.has_value()) << "the program did not end";
        EXPECT_EQ(*code, 0u);
        EXPECT_FALSE(freeTooEarly) << "the guard was given up before the program ended";
        EXPECT_FALSE(StarterGuardHeld());
    }
}

}  // namespace
