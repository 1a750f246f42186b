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
        : bufferReady_(::CreateEventA(nullptr, FALSE, FALSE, "DBWIN_BUFFER_READY")),
          dataReady_(::CreateEventA(nullptr, FALSE, FALSE, "DBWIN_DATA_READY")),
          mapping_(::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "DBWIN_BUFFER")),
          view_(mapping_ ? ::MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 4096) : nullptr) {
        if (ok()) reader_ = std::thread([this] { Read(); });
    }
    ~DebugOutputReader() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (view_) ::UnmapViewOfFile(view_);
        for (HANDLE handle : {mapping_, dataReady_, bufferReady_})
            if (handle) ::CloseHandle(handle);
    }
    bool ok() const { return bufferReady_ && dataReady_ && view_; }

    // The texts process `pid` has sent so far.
    std::string TextOf(DWORD pid) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string text;
        for (const auto& entry : received_)
            if (entry.first == pid) text += entry.second;
        return text;
    }

private:
    void Read() {
        while (!stop_) {
            ::SetEvent(bufferReady_);
            if (::WaitForSingleObject(dataReady_, 100) != WAIT_OBJECT_0) continue;
            const char* data = static_cast<const char*>(view_);
            DWORD pid = 0;
            std::memcpy(&pid, data, sizeof pid);
            std::lock_guard<std::mutex> lock(mutex_);
            received_.emplace_back(pid, std::string(data + sizeof pid, ::strnlen(data + sizeof pid, 4096 - sizeof pid)));
        }
    }

    HANDLE bufferReady_;
    HANDLE dataReady_;
    HANDLE mapping_;
    void* view_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<DWORD, std::string>> received_;
    std::thread reader_;
};

// <temp>\inst\rudedav-e\ holds the installed launcher (the real program) with its marker; the
// foreign current folder <temp>\obcy\ holds look-alikes: a marker naming a sentinel file, another
// "rudedav-e.exe" and an old version file.
class OwnPath : public ::testing::Test {
protected:
    void SetUp() override {
        launcherFolder_ = temp_ / "inst\\rudedav-e";
        foreign_ = temp_ / "obcy";
        sentinel_ = temp_ / "straznik.txt";
        ASSERT_TRUE(CopyProgram(StarterExe(), launcherFolder_ + "\\rudedav-e.exe"));
        WriteBytes(launcherFolder_ + "\\rudedav-e.x", "C:\\nie-ma\\instalator.exe\n");
        WriteBytes(foreign_ + "\\rudedav-e.x", sentinel_ + "\n");
        WriteBytes(foreign_ + "\\rudedav-e.exe", "obcy program");
        WriteBytes(foreign_ + "\\rudedav-e.ver", "22");
        WriteBytes(sentinel_, "nie usuwać");
        ::DeleteFileA(kProgramFilesCopy);
    }
    void TearDown() override {
        driver::KillAll("tarmelodeinstaler.exe");
        ::DeleteFileA(kProgramFilesCopy);
    }

    driver::Process Run(const std::string& arguments) {
        driver::StartOptions options;
        options.commandLine = "\"" + launcherFolder_ + "\\rudedav-e.exe\" " + arguments;
        options.workingFolder = foreign_;
        // A same-user program could set this for the elevated process; it must not be obeyed.
        options.environment = {{"STARTER_TRACE_FILE", temp_ / "trace.txt"}};
        return driver::Process::Start(options);
    }

    TempFolder temp_;
    std::string launcherFolder_;
    std::string foreign_;
    std::string sentinel_;
};

}  // namespace

TEST_F(OwnPath, DelpreinstalAndUpdateUseTheExecutablesFolder) {
    const auto scratchBefore = test_files::ListFolder(temp_.Path());
    const auto foreignBefore = test_files::ListFolder(foreign_);
    DebugOutputReader debugOutput;
    ASSERT_TRUE(debugOutput.ok());

    driver::Process process = Run("/delpreinstal");
    ASSERT_TRUE(process.ok());
    // No mirror answers: the update ends with its error, after the dispatch and the first fetch.
    ASSERT_NE(driver::WaitWindow(kNoServerTitle, 60000, process.pid()), nullptr);
    const std::string traced = debugOutput.TextOf(process.pid());
    process.Kill();

    EXPECT_EQ(ReadBytes(sentinel_), "nie usuwać") << "the foreign marker's file was deleted";
    EXPECT_EQ(ReadBytes(launcherFolder_ + "\\rudedav-e.ver"), "66") << "the version file beside the launcher";
    EXPECT_EQ(ReadBytes(foreign_ + "\\rudedav-e.ver"), "22");
    EXPECT_EQ(test_files::ListFolder(foreign_), foreignBefore);
    // The update works in the install root (the launcher folder's parent), not in the current
    // folder's parent, which is this scratch folder; the trace file was not written either.
    EXPECT_EQ(test_files::ListFolder(temp_.Path()), scratchBefore);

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
    EXPECT_EQ(ReadBytes(sentinel_), "nie usuwać");
    EXPECT_FALSE(Exists(temp_ / "trace.txt"));
}
