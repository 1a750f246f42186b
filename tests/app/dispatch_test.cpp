// The real starter.exe choosing its job: the uninstall question, the install job's off-screen
// window, and the version-file upkeep before an update.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "tests/app/harness.h"

using namespace harness;

namespace {

std::string StartMenuProductFolder() {
    char programs[MAX_PATH] = {};
    ::SHGetSpecialFolderPathA(nullptr, programs, CSIDL_PROGRAMS, TRUE);
    return std::string(programs) + "\\Tarmelo Zabaweko\\Bazaro";
}

void RemoveStartMenuProductFolder() {
    const std::string folder = StartMenuProductFolder();
    ::DeleteFileA((folder + "\\Uninstall.lnk").c_str());
    ::RemoveDirectoryA(folder.c_str());
    ::RemoveDirectoryA(folder.substr(0, folder.rfind('\\')).c_str());
}

// An installation's launcher folder <temp>\rudedav-e\ holding the real program and the marker.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        m_launcherFolder = m_temp / "rudedav-e";
        ::CreateDirectoryA(m_launcherFolder.c_str(), nullptr);
        ASSERT_TRUE(CopyProgram(StarterExe(), m_launcherFolder + "\\rudedav-e.exe"));
        WriteBytes(m_launcherFolder + "\\rudedav-e.x", "C:\\nie-ma\\instalator.exe\n");
    }
    void TearDown() override { RemoveStartMenuProductFolder(); }

    driver::Process Run(const std::string& arguments = "") {
        driver::StartOptions options;
        options.commandLine = "\"" + m_launcherFolder + "\\rudedav-e.exe\" " + arguments;
        options.workingFolder = m_launcherFolder;
        return driver::Process::Start(options);
    }

    TempFolder m_temp;
    std::string m_launcherFolder;
};

}  // namespace

TEST_F(Dispatch, VersionFileDecidesTheUninstallShortcutRepairAndBecomes66) {
    struct Case {
        const char* version;  // nullptr: no version file
        bool startMenuFolder;
        bool repaired;
    };
    const Case cases[] = {
        {"22", true, true},     {"22", false, false}, {"23", true, false}, {"66\n", true, false},
        {"abc", true, true},    {"123456", true, false}, {nullptr, true, false}, {"0022", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("version ") + (c.version ? c.version : "(none)") +
                     (c.startMenuFolder ? ", Start-menu folder" : ", no Start-menu folder"));
        const std::string versionFile = m_launcherFolder + "\\rudedav-e.ver";
        ::DeleteFileA(versionFile.c_str());
        if (c.version) WriteBytes(versionFile, c.version);
        RemoveStartMenuProductFolder();
        if (c.startMenuFolder) ::SHCreateDirectoryExA(nullptr, StartMenuProductFolder().c_str(), nullptr);

        driver::Process process = Run();
        // No mirror answers here: the update ends with its error text, after the dispatch's work.
        HWND window = driver::WaitWindow("Instalator Tarmelo Zabaweko [Nie nawiązano połączenia z serwerem.]", 60000,
                                         process.pid());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Exists(StartMenuProductFolder() + "\\Uninstall.lnk"), c.repaired);
        EXPECT_EQ(ReadBytes(versionFile), "66");

        // The window came up centred, and no progress report ever arrived: the bar is all black.
        RECT rect{};
        ::GetWindowRect(window, &rect);
        EXPECT_GE(rect.left, 0);
        RECT bar{};
        ::GetWindowRect(::GetDlgItem(window, 1000), &bar);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bar), 2);
        const driver::Image image = driver::CaptureClient(window);
        const int y = (bar.top + bar.bottom) / 2;
        for (int x = bar.left + 2; x < bar.right - 2; ++x) ASSERT_EQ(image.Pixel(x, y), RGB(0, 0, 0)) << x;
        process.Kill();
    }
}

TEST_F(Dispatch, UninstallQuestionComesBeforeTheMarkerMatters) {
    driver::Process process = Run("/uninstall2");
    HWND box = driver::WaitMessageBox("Deinstalator", 30000, process.pid());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(driver::MessageBoxText(box), "Czy na pewno chcesz odinstalować Tarmelo Zabaweko?");
    ASSERT_TRUE(driver::AnswerMessageBox(box, IDNO));
    const auto code = process.WaitExit(10000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    EXPECT_TRUE(Exists(m_launcherFolder + "\\rudedav-e.exe"));
    EXPECT_TRUE(Exists(m_launcherFolder + "\\rudedav-e.x"));
    EXPECT_FALSE(Exists(m_launcherFolder + "\\rudedav-e.ver")) << "no update work before the question";
}

TEST_F(Dispatch, InstallModeKeepsTheWindowOffScreen) {
    ::DeleteFileA((m_launcherFolder + "\\rudedav-e.x").c_str());
    driver::Process process = Run();
    HWND page = driver::WaitDialog("Instalator Tarmelo Zabaweko", 1001, 30000, process.pid());
    ASSERT_NE(page, nullptr);
    // The progress window is the page's owner; it waits to the left of the screen.
    HWND window = ::GetWindow(page, GW_OWNER);
    ASSERT_NE(window, nullptr);
    RECT rect{};
    ::GetWindowRect(window, &rect);
    EXPECT_LT(rect.right, 0);
    EXPECT_FALSE(Exists(m_launcherFolder + "\\rudedav-e.ver"));
}

// A worker thread that cannot start: instead of a window with nothing to do and nothing to say,
// the update shows the failure title and the install brings its window back on the screen; in
// both the player can close it.
TEST_F(Dispatch, AJobThatCannotStartLeavesAWindowThePlayerCanClose) {
    ASSERT_TRUE(CopyProgram(ThreadlessExe(), m_launcherFolder + "\\rudedav-e.exe"));
    for (const bool install : {false, true}) {
        SCOPED_TRACE(install ? "install" : "update");
        if (install) ::DeleteFileA((m_launcherFolder + "\\rudedav-e.x").c_str());
        driver::Process process = Run();
        const std::string title = install ? "Instalator Tarmelo Zabaweko"
                                          : "Instalator Tarmelo Zabaweko [Nie nawiązano połączenia z serwerem.]";
        HWND window = driver::WaitWindow(title, 30000, process.pid());
        ASSERT_NE(window, nullptr);
        RECT rect{};
        ::GetWindowRect(window, &rect);
        EXPECT_GE(rect.left, 0);
        EXPECT_LE(rect.right, ::GetSystemMetrics(SM_CXSCREEN));
        EXPECT_TRUE(::IsWindowVisible(window));
        // Nothing else comes: the title stays.
        EXPECT_FALSE(process.WaitExit(1000).has_value());
        EXPECT_EQ(driver::WindowTitle(window), title);

        ASSERT_TRUE(driver::PostClose(window));
        HWND box = driver::WaitMessageBox("rudedav-e", 5000, process.pid());
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(driver::AnswerMessageBox(box, IDYES));
        EXPECT_TRUE(process.WaitExit(5000).has_value());
    }
}
