// Start-up as a user meets it: switches, the two guards, the direct client launch and the OpenGL
// warning, each with real processes in this prefix.
#include <gtest/gtest.h>

#include "deployment.h"
#include "tests/app/harness.h"

using namespace harness;

namespace {

const char kProgramFilesCopy[] = "C:\\Program Files\\tarmelodeinstaler.exe";
// The browser's mark of the web. Wine keeps no alternate streams: to it this is a file of that
// name, which a test puts where Windows' CopyFileA would carry the stream to.
const char kProgramFilesCopyMark[] = "C:\\Program Files\\tarmelodeinstaler.exe:Zone.Identifier";

// The launcher's folder <temp>\rudedav-e\ with the scripted program as "rudedav-e.exe".
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        m_launcherFolder = m_temp / "rudedav-e";
        ::CreateDirectoryA(m_launcherFolder.c_str(), nullptr);
        ASSERT_TRUE(CopyProgram(ScriptedExe(), m_launcherFolder + "\\rudedav-e.exe"));
    }
    void TearDown() override {
        driver::KillAll("wejscie.exe");
        driver::KillAll("tarmelodeinstaler.exe");
        ::DeleteFileA(kProgramFilesCopy);
        ::DeleteFileA(kProgramFilesCopyMark);
    }

    driver::Process Run(const std::string& arguments, const std::string& results = "results.txt",
                        const std::string& pixelFlags = "0x25", const std::string& retryLimitMs = "") {
        WriteBytes(m_temp / "script.txt", "wait starter-test-never\n");
        driver::StartOptions options;
        options.commandLine = "\"" + m_launcherFolder + "\\rudedav-e.exe\" " + arguments;
        options.workingFolder = m_launcherFolder;
        options.environment = {{"STARTER_TEST_SCRIPT", m_temp / "script.txt"},
                               {"STARTER_TEST_RESULTS", m_temp / results},
                               {"STARTER_CLIENT_RECORD_DIR", m_temp.Path()},
                               {"STARTER_TEST_PIXEL_FLAGS", pixelFlags}};
        if (!retryLimitMs.empty()) options.environment.push_back({"STARTER_TEST_RETRY_LIMIT_MS", retryLimitMs});
        return driver::Process::Start(options);
    }

    // The run mode the job saw, once the progress window is up: "mode 1" or "mode 0".
    std::string ModeOf(driver::Process& process, const std::string& results = "results.txt") {
        if (!driver::WaitWindowPrefix(kProgressTitle, 30000, process.pid())) return "no window";
        for (int i = 0; i < 100 && ReadLines(m_temp / results).empty(); ++i) ::Sleep(50);
        const auto lines = ReadLines(m_temp / results);
        return lines.empty() ? "no job" : lines.front();
    }

    TempFolder m_temp;
    std::string m_launcherFolder;
};

}  // namespace

TEST_F(Startup, SwitchWordsMatchExactlyAndCaseSensitively) {
    struct Case {
        const char* arguments;
        const char* mode;
    };
    const Case cases[] = {
        {"", "mode 1"},          {"/UNINSTALL", "mode 1"}, {"Uninstall2", "mode 1"},
        {"//uninstall2", "mode 1"}, {"uninstall2", "mode 0"}, {"-uninstall2", "mode 0"},
        {"/uninstall2", "mode 0"},
    };
    for (const Case& c : cases) {
        ::DeleteFileA((m_temp / "results.txt").c_str());
        driver::Process process = Run(c.arguments);
        EXPECT_EQ(ModeOf(process), c.mode) << "arguments: " << c.arguments;
        process.Kill();
    }
    EXPECT_FALSE(Exists(kProgramFilesCopy));
}

TEST_F(Startup, DeletePreinstalledFileNamedByTheMarker) {
    const std::string installer = m_temp / "instalator.exe";
    WriteBytes(installer, "x");
    WriteBytes(m_launcherFolder + "\\rudedav-e.x", installer + "\n");

    // Together with "uninstall2" both act: the file goes and the uninstall mode is chosen.
    driver::Process process = Run("/uninstall2 /delpreinstal");
    EXPECT_EQ(ModeOf(process), "mode 0");
    EXPECT_FALSE(Exists(installer));
    process.Kill();

    // An empty marker deletes nothing; start-up goes on as a starter.
    WriteBytes(installer, "x");
    WriteBytes(m_launcherFolder + "\\rudedav-e.x", "");
    ::DeleteFileA((m_temp / "results.txt").c_str());
    process = Run("-delpreinstal");
    EXPECT_EQ(ModeOf(process), "mode 1");
    EXPECT_TRUE(Exists(installer));
}

// The installer that started the launcher may still be ending (or a scanner may hold the new
// file): its deletion waits for a file held for a moment, and leaves one held past the bound.
TEST_F(Startup, DeletePreinstalledFileWaitsForAMomentaryHold) {
    const std::string installer = m_temp / "instalator.exe";
    WriteBytes(m_launcherFolder + "\\rudedav-e.x", installer);
    struct Case {
        const char* what;
        DWORD holdMs;
        const char* retryLimitMs;  // empty: the program's own bound
        bool deleted;
    };
    // The holds outlast the program's start-up (up to a second under Wine), so its first attempt
    // meets the hold.
    const Case cases[] = {
        {"held for 2 s", 2000, "", true},
        {"held past the bound", 4000, "500", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(installer, "x");
        ::DeleteFileA((m_temp / "results.txt").c_str());
        // Held as a closing program or a scanner holds it: no delete sharing.
        HANDLE held = ::CreateFileA(installer.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        driver::Process process = Run("/delpreinstal", "results.txt", "0x25", c.retryLimitMs);
        ::Sleep(c.holdMs);
        ::CloseHandle(held);
        EXPECT_EQ(ModeOf(process), "mode 1");
        EXPECT_EQ(Exists(installer), !c.deleted);
        process.Kill();
    }
}

TEST_F(Startup, UninstallCopiesItselfAndEndsBeforeLaterArguments) {
    const std::string installer = m_temp / "instalator.exe";
    WriteBytes(installer, "x");
    WriteBytes(m_launcherFolder + "\\rudedav-e.x", installer + "\n");
    WriteBytes(kProgramFilesCopyMark, "[ZoneTransfer]\r\nZoneId=3\r\n");

    driver::Process process = Run("/uninstall /delpreinstal");
    const auto code = process.WaitExit(10000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    EXPECT_TRUE(Exists(installer)) << "arguments after uninstall must not be handled";
    EXPECT_EQ(ReadBytes(kProgramFilesCopy), ReadBytes(m_launcherFolder + "\\rudedav-e.exe"));
    EXPECT_FALSE(Exists(kProgramFilesCopyMark)) << "the copy keeps the mark of the web";

    // The copy runs from the Program Files folder as the second stage.
    HWND second = driver::WaitWindowPrefix(kProgressTitle, 30000);
    ASSERT_NE(second, nullptr);
    for (int i = 0; i < 100 && ReadLines(m_temp / "results.txt").empty(); ++i) ::Sleep(50);
    const auto lines = ReadLines(m_temp / "results.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "mode 0");
}

TEST_F(Startup, SecondStarterGivesUpSilentlyWhileTheFirstRuns) {
    driver::Process first = Run("", "first.txt");
    ASSERT_EQ(ModeOf(first, "first.txt"), "mode 1");

    const DWORD started = ::GetTickCount();
    driver::Process second = Run("", "second.txt");
    const auto code = second.WaitExit(15000);
    const DWORD elapsed = ::GetTickCount() - started;
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    EXPECT_FALSE(Exists(m_temp / "second.txt")) << "the second starter must not run a job";
    // It waited through its attempts (74 pauses of 10 ms) instead of giving up at once.
    EXPECT_GE(elapsed, 700u);
}

TEST_F(Startup, StarterProceedsWhenTheHolderEndsInTime) {
    HANDLE holder = ::CreateSemaphoreA(nullptr, 1, 1, "semafor_starter");
    ASSERT_NE(holder, nullptr);
    driver::Process process = Run("");
    ::Sleep(200);
    ::CloseHandle(holder);
    EXPECT_EQ(ModeOf(process), "mode 1");
}

TEST_F(Startup, RunningClientIsStartedAgainWithoutUpdate) {
    // The client's folder beside the launcher's, as installed.
    const std::string clientFolder = m_temp / "wejscie";
    ::CreateDirectoryA(clientFolder.c_str(), nullptr);
    ASSERT_TRUE(CopyProgram(SampleClientExe(), clientFolder + "\\wejscie.exe"));
    ASSERT_TRUE(CopyProgram(StarterExe(), m_launcherFolder + "\\rudedav-e.exe"));

    HANDLE running = ::CreateSemaphoreA(nullptr, 1, 1, "semafor_wejscie");
    ASSERT_NE(running, nullptr);
    driver::Process process = Run("");
    const auto code = process.WaitExit(15000);
    ::CloseHandle(running);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);

    for (int i = 0; i < 200 && !Exists(m_temp / "wejscie-run.txt"); ++i) ::Sleep(50);
    const ClientRecord record = ReadClientRecord(m_temp / "wejscie-run.txt");
    EXPECT_EQ(record.args, std::string("/starter:rudedav-e /service_nln:TarmeloZabaweko#Bazaro /web:") +
                             STARTER_PORTAL_URL + " /lang:pl");
    EXPECT_EQ(record.cwd, clientFolder);
    EXPECT_EQ(driver::WaitWindowPrefix(kProgressTitle, 300, process.pid()), nullptr);
}

TEST_F(Startup, OpenGlWarningOnlyForTheGenericFormat) {
    const char kWarning[] =
        "      Aby zagrać w nasze gry musisz mieć\nkarte graficzną obsługującą standard OpenGL!\n"
        "Ściągnij aktualny sterownik ze strony producenta,\nlub zmień karte graficzną na nowszą.\n"
        "Jeśli tego nie zrobisz gry mogą działać wolno.\n                               Zespół Tarmelo";
    // Generic format: the warning, then start-up goes on; also in the uninstaller's second stage.
    for (const char* arguments : {"", "/uninstall2"}) {
        ::DeleteFileA((m_temp / "results.txt").c_str());
        driver::Process process = Run(arguments, "results.txt", "0x40");
        HWND box = driver::WaitMessageBox("rudedav-e", 10000, process.pid());
        ASSERT_NE(box, nullptr) << arguments;
        EXPECT_EQ(driver::MessageBoxText(box), kWarning);
        EXPECT_EQ(driver::WaitWindowPrefix(kProgressTitle, 200, process.pid()), nullptr)
            << "the window opens only after the warning";
        ASSERT_TRUE(driver::AnswerMessageBox(box, IDOK));
        EXPECT_EQ(ModeOf(process), arguments[0] ? "mode 0" : "mode 1");
        process.Kill();
    }
    // A hardware format: no box, the window comes straight up.
    driver::Process process = Run("", "hw.txt", "0x25");
    EXPECT_EQ(ModeOf(process, "hw.txt"), "mode 1");
    EXPECT_EQ(driver::WaitMessageBox("rudedav-e", 200, process.pid()), nullptr);
}
