// The installed launcher started with a current folder of somebody else's choosing, as a
// shortcut with another "Start in" folder would start it. The program runs elevated: it must
// find itself, its marker and its version file beside its executable and ignore the look-alike
// files of the current folder. Its trace goes to the debugger output only, never to a file that
// the environment names.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "tests/app/harness.h"

using namespace harness;

namespace {

const char kProgramFilesCopy[] = "C:\\Program Files\\tarmelodeinstaler.exe";
const char kNoServerTitle[] = "Instalator Tarmelo Zabaweko [Nie nawiązano połączenia z serwerem.]";

// Collects what processes send to OutputDebugStringA when no debugger is attached, the way
// DebugView does: through the shared "DBWIN_BUFFER" (the process id, then the text).
class DebugOutputReader {
public:
    DebugOutputReader()
        : m_bufferReady(::CreateEventA(nullptr, FALSE, FALSE, "DBWIN_BUFFER_READY")),
          m_dataReady(::CreateEventA(nullptr, FALSE, FALSE, "DBWIN_DATA_READY")),
          m_mapping(::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "DBWIN_BUFFER")),
          m_view(m_mapping ? ::MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 4096) : nullptr) {
        if (ok()) m_reader = std::thread([this] { Read(); });
    }
    ~DebugOutputReader() {
        m_stop = true;
        if (m_reader.joinable()) m_reader.join();
        if (m_view) ::UnmapViewOfFile(m_view);
        for (HANDLE handle : {m_mapping, m_dataReady, m_bufferReady})
            if (handle) ::CloseHandle(handle);
    }
    bool ok() const { return m_bufferReady && m_dataReady && m_view; }

    // The texts process `pid` has sent so far.
    std::string TextOf(DWORD pid) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string text;
        for (const auto& entry : m_received)
            if (entry.first == pid) text += entry.second;
        return text;
    }

private:
    void Read() {
        while (!m_stop) {
            ::SetEvent(m_bufferReady);
            if (::WaitForSingleObject(m_dataReady, 100) != WAIT_OBJECT_0) continue;
            const char* data = static_cast<const char*>(m_view);
            DWORD pid = 0;
            std::memcpy(&pid, data, sizeof pid);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.emplace_back(pid, std::string(data + sizeof pid, ::strnlen(data + sizeof pid, 4096 - sizeof pid)));
        }
    }

    HANDLE m_bufferReady;
    HANDLE m_dataReady;
    HANDLE m_mapping;
    void* m_view;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::pair<DWORD, std::string>> m_received;
    std::thread m_reader;
};

// <temp>\inst\rudedav-e\ holds the installed launcher (the real program) with its marker; the
// foreign current folder <temp>\obcy\ holds look-alikes: a marker naming a sentinel file, another
// "rudedav-e.exe" and an old version file.
class OwnPath : public ::testing::Test {
protected:
    void SetUp() override {
        m_launcherFolder = m_temp / "inst\\rudedav-e";
        m_foreign = m_temp / "obcy";
        m_sentinel = m_temp / "straznik.txt";
        ASSERT_TRUE(CopyProgram(StarterExe(), m_launcherFolder + "\\rudedav-e.exe"));
        WriteBytes(m_launcherFolder + "\\rudedav-e.x", "C:\\nie-ma\\instalator.exe\n");
        WriteBytes(m_foreign + "\\rudedav-e.x", m_sentinel + "\n");
        WriteBytes(m_foreign + "\\rudedav-e.exe", "obcy program");
        WriteBytes(m_foreign + "\\rudedav-e.ver", "22");
        WriteBytes(m_sentinel, "nie usuwać");
        ::DeleteFileA(kProgramFilesCopy);
    }
    void TearDown() override {
        driver::KillAll("tarmelodeinstaler.exe");
        ::DeleteFileA(kProgramFilesCopy);
    }

    driver::Process Run(const std::string& arguments) {
        driver::StartOptions options;
        options.commandLine = "\"" + m_launcherFolder + "\\rudedav-e.exe\" " + arguments;
        options.workingFolder = m_foreign;
        // A same-user program could set this for the elevated process; it must not be obeyed.
        options.environment = {{"STARTER_TRACE_FILE", m_temp / "trace.txt"}};
        return driver::Process::Start(options);
    }

    TempFolder m_temp;
    std::string m_launcherFolder;
    std::string m_foreign;
    std::string m_sentinel;
};

}  // namespace

TEST_F(OwnPath, DelpreinstalAndUpdateUseTheExecutablesFolder) {
    const auto scratchBefore = test_files::ListFolder(m_temp.Path());
    const auto foreignBefore = test_files::ListFolder(m_foreign);
    DebugOutputReader debugOutput;
    ASSERT_TRUE(debugOutput.ok());

    driver::Process process = Run("/delpreinstal");
    ASSERT_TRUE(process.ok());
    // No mirror answers: the update ends with its error, after the dispatch and the first fetch.
    ASSERT_NE(driver::WaitWindow(kNoServerTitle, 60000, process.pid()), nullptr);
    const std::string traced = debugOutput.TextOf(process.pid());
    process.Kill();

    EXPECT_EQ(ReadBytes(m_sentinel), "nie usuwać") << "the foreign marker's file was deleted";
    EXPECT_EQ(ReadBytes(m_launcherFolder + "\\rudedav-e.ver"), "66") << "the version file beside the launcher";
    EXPECT_EQ(ReadBytes(m_foreign + "\\rudedav-e.ver"), "22");
    EXPECT_EQ(test_files::ListFolder(m_foreign), foreignBefore);
    // The update works in the install root (the launcher folder's parent), not in the current
    // folder's parent, which is this scratch folder; the trace file was not written either.
    EXPECT_EQ(test_files::ListFolder(m_temp.Path()), scratchBefore);

    // The status texts went to the debugger output instead.
    EXPECT_NE(traced.find("rozpoczynam aktualizację plików...\n"), std::string::npos) << traced;
    EXPECT_NE(traced.find("Nie nawiązano połączenia z serwerem.\n"), std::string::npos) << traced;
}

TEST_F(OwnPath, UninstallCopiesTheLauncherItselfIntoProgramFiles) {
    driver::Process process = Run("/uninstall");
    const auto code = process.WaitExit(15000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    // Compared whole, not printed: a program image would flood the failure message.
    EXPECT_TRUE(ReadBytes(kProgramFilesCopy) == ReadBytes(StarterExe())) << "not the launcher itself: "
                                                                           << ReadBytes(kProgramFilesCopy).substr(0, 20);

    // The copy asks its question; No ends it without touching anything.
    HWND box = driver::WaitMessageBox("Deinstalator", 30000);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(driver::AnswerMessageBox(box, IDNO));
    EXPECT_EQ(ReadBytes(m_sentinel), "nie usuwać");
    EXPECT_FALSE(Exists(m_temp / "trace.txt"));
}
