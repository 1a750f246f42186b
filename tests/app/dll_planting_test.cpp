// DLLs planted beside the installer in the Downloads folder. The installer runs elevated from
// there, so a DLL it loads from its own folder runs with administrator rights. Sentinel DLLs
// under the names of the DLLs the program itself loads (WinINet, a static import until now;
// opengl32, which GDI loads for the pixel-format query; bcrypt) lie beside a copy of starter.exe,
// and Wine is told to prefer such native copies over its own. After a whole install none of them
// may have been loaded.
//
// Only DLLs the program loads itself are planted: with a native-first override Wine also looks
// for the dependencies of its own system DLLs in the program's folder, which Windows does not do
// for KnownDLLs, so planting those would show a fault of the test setup, not of the program.
#include <gtest/gtest.h>

#include <shlobj.h>
// After <windows.h>, which it needs but does not include.
#include <tlhelp32.h>

#include <cstdlib>

#include "tests/app/harness.h"

using namespace harness;

namespace {

const char* const kPlanted[] = {"wininet.dll", "opengl32.dll", "bcrypt.dll"};

// Full paths of the modules process `pid` has loaded whose file name is `name` (any case).
std::vector<std::string> LoadedModules(DWORD pid, const std::string& name) {
    std::vector<std::string> paths;
    driver::Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));
    MODULEENTRY32 module{};
    module.dwSize = sizeof module;
    for (BOOL more = snapshot && ::Module32First(snapshot.get(), &module); more;
         more = ::Module32Next(snapshot.get(), &module)) {
        if (::lstrcmpiA(module.szModule, name.c_str()) == 0) paths.push_back(module.szExePath);
    }
    return paths;
}

std::string SystemFolder() {
    char folder[MAX_PATH] = "";
    ::GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}

class DllPlanting : public ::testing::Test {
protected:
    void SetUp() override {
        m_downloads = test_files::ShellFolder(CSIDL_PROFILE) + "\\Downloads";
        ::CreateDirectoryA(m_downloads.c_str(), nullptr);
        for (const char* name : kPlanted) {
            ASSERT_TRUE(CopyProgram(driver::UnixToWinePath(std::string(SENTINEL_DLL_DIR) + "/" + name),
                                    m_downloads + "\\" + name))
                << name;
        }
        m_markers = m_temp / "markers";
        ::CreateDirectoryA(m_markers.c_str(), nullptr);
        CleanInstallation();
    }
    void TearDown() override {
        driver::KillAll("rudedav-e.exe");
        CleanInstallation();
        for (const char* name : kPlanted) ::DeleteFileA((m_downloads + "\\" + name).c_str());
        ::DeleteFileA((m_downloads + "\\instalator.exe").c_str());
        ::DeleteFileA((m_downloads + "\\dll_probe.exe").c_str());
    }

    static void CleanInstallation() {
        test_files::RemoveAll(test_files::ProgramFilesFolder() + "\\Tarmelo Zabaweko");
        test_files::RemoveAll(test_files::ShellFolder(CSIDL_DESKTOPDIRECTORY) + "\\Tarmelo Zabaweko Bazaro.lnk");
        test_files::RemoveAll(test_files::ShellFolder(CSIDL_PROGRAMS) + "\\Tarmelo Zabaweko");
    }

    driver::Process StartFromDownloads(const std::string& program, const std::string& arguments = "") {
        driver::StartOptions options;
        options.commandLine = "\"" + m_downloads + "\\" + program + "\"" + arguments;
        options.workingFolder = m_downloads;
        // WINEDLLOVERRIDES (native first for the planted names, after the session's overrides)
        // comes with this test program's own environment (tests/app/prefer_planted_dlls).
        options.environment = {{"STARTER_SENTINEL_DIR", m_markers}};
        return driver::Process::Start(options);
    }

    std::vector<std::string> LoadedSentinels() const { return test_files::ListFolder(m_markers); }

    TempFolder m_temp;
    std::string m_downloads;
    std::string m_markers;
};

}  // namespace

// The setup itself must be able to catch a fault: a program that loads the three names plainly
// from the Downloads folder gets the sentinels.
TEST_F(DllPlanting, SentinelsAreLoadedByAProgramWithoutPrecautions) {
    const char* overrides = std::getenv("WINEDLLOVERRIDES");
    ASSERT_NE(overrides, nullptr);
    EXPECT_NE(std::string(overrides).find("mscoree"), std::string::npos) << "the session's overrides stay";
    ASSERT_TRUE(CopyProgram(driver::UnixToWinePath(DLL_PROBE_EXE), m_downloads + "\\dll_probe.exe"));
    driver::Process probe = StartFromDownloads("dll_probe.exe", " wininet.dll opengl32.dll bcrypt.dll");
    const auto code = probe.WaitExit(30000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 3u);
    EXPECT_EQ(LoadedSentinels(),
              (std::vector<std::string>{"bcrypt.dll.loaded", "opengl32.dll.loaded", "wininet.dll.loaded"}));
}

TEST_F(DllPlanting, InstallFromDownloadsLoadsNoPlantedDll) {
    ASSERT_TRUE(CopyProgram(StarterExe(), m_downloads + "\\instalator.exe"));
    driver::Process installer = StartFromDownloads("instalator.exe");
    ASSERT_TRUE(installer.ok());
    HWND page = driver::WaitDialog("Instalator Tarmelo Zabaweko", 1001, 30000, installer.pid());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(driver::ClickButton(page, IDOK));
    const auto code = installer.WaitExit(30000);
    ASSERT_TRUE(code.has_value()) << "the installer did not finish";
    EXPECT_EQ(*code, 0u);

    // The install completed: the launcher is a copy of the installer and the marker names it.
    const std::string launcherFolder = test_files::ProgramFilesFolder() + "\\Tarmelo Zabaweko\\Bazaro\\rudedav-e\\";
    EXPECT_TRUE(ReadBytes(launcherFolder + "rudedav-e.exe") == ReadBytes(StarterExe()));
    EXPECT_EQ(ReadBytes(launcherFolder + "rudedav-e.x"), m_downloads + "\\instalator.exe");

    // The launcher the install started runs with the same overrides and environment; its
    // update (no mirror answers) fetches through WinINet, so give it time to come up and load.
    HWND launcher = driver::WaitWindowPrefix("Instalator Tarmelo Zabaweko [", 60000);
    EXPECT_NE(launcher, nullptr) << "the installed launcher did not come up";
    EXPECT_EQ(LoadedSentinels(), std::vector<std::string>{});
}

// When the copy fails the installer downloads the launcher itself, so WinINet is loaded by the
// process that runs from the Downloads folder: it must come from the system folder.
TEST_F(DllPlanting, LauncherDownloadFromDownloadsLoadsWinInetFromTheSystemFolder) {
    ASSERT_TRUE(CopyProgram(StarterExe(), m_downloads + "\\instalator.exe"));
    // A folder where the launcher must go: the copy fails, and so does the download after it.
    const std::string launcher = test_files::ProgramFilesFolder() + "\\Tarmelo Zabaweko\\Bazaro\\rudedav-e\\rudedav-e.exe";
    ASSERT_EQ(::SHCreateDirectoryExA(nullptr, launcher.c_str(), nullptr), ERROR_SUCCESS);
    driver::Process installer = StartFromDownloads("instalator.exe");
    HWND page = driver::WaitDialog("Instalator Tarmelo Zabaweko", 1001, 30000, installer.pid());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(driver::ClickButton(page, IDOK));
    HWND box = driver::WaitMessageBox("instalator", 60000, installer.pid());
    ASSERT_NE(box, nullptr) << "no copy-failure message";
    EXPECT_EQ(driver::MessageBoxText(box).rfind("Nie mogę skopiować pliku:", 0), 0u) << driver::MessageBoxText(box);

    EXPECT_EQ(LoadedModules(installer.pid(), "wininet.dll"),
              std::vector<std::string>{SystemFolder() + "\\wininet.dll"});
    EXPECT_EQ(LoadedSentinels(), std::vector<std::string>{});
    installer.Kill();
}
