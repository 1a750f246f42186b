// The program as Windows meets it: its version resource and its manifest read back through the
// system's own calls, and its entry in the list of installed programs, written by the install,
// listed by Wine's Apps & features client ("uninstaller --list") and removed again by the
// uninstall that the entry starts.
//
// The program is the build's starter.exe, or the file that STARTER_RELEASE_PROGRAM names (a host
// path): ./dev release points it at the signed file it ships.
#include <windows.h>
// After <windows.h>, which they need but do not include.
#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/driver/driver.h"
#include "tests/support/test_files.h"

using test_files::IsFile;
using test_files::IsFolder;
using test_files::ProgramFilesFolder;
using test_files::ReadBytes;
using test_files::RemoveAll;
using test_files::ShellFolder;
using test_files::Widen;

namespace {

const char kEntryKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TarmeloZabawekoBazaro";
const char kProductName[] = "Tarmelo Zabaweko Bazaro";
const char kPageTitle[] = "Instalator Tarmelo Zabaweko";
const char kUninstallCaption[] = "Deinstalator";
const char kQuestion[] = "Czy na pewno chcesz odinstalować Tarmelo Zabaweko?";
const char kSuccess[] = "Deinstalacja została zakończona sukcesem.";
const DWORD kWindowWaitMs = 30000;

std::string ProgramUnderTest() {
    const char* chosen = std::getenv("STARTER_RELEASE_PROGRAM");
    return driver::UnixToWinePath(chosen && *chosen ? chosen : STARTER_EXE);
}

// ---- Version resource -----------------------------------------------------------------------

TEST(VersionResource, CarriesTheBuildVersionAndThePolishTexts) {
    const std::string program = ProgramUnderTest();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(program.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << program << ", error " << ::GetLastError();
    std::vector<char> block(size);
    ASSERT_TRUE(::GetFileVersionInfoA(program.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    auto dotted = [](DWORD high, DWORD low) {
        return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) +
               "." + std::to_string(LOWORD(low));
    };
    // The CMake project version, x.y.z, with a fourth part of 0.
    EXPECT_EQ(dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS), STARTER_CMAKE_VERSION ".0");
    EXPECT_EQ(dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS), STARTER_CMAKE_VERSION ".0");
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translation = nullptr;
    ASSERT_TRUE(::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                 &length));
    ASSERT_EQ(length, sizeof(Translation));
    EXPECT_EQ(translation->language, 0x0415) << "Polish";
    EXPECT_EQ(translation->codePage, 1250);

    // Read through the ANSI call: the texts arrive in the code page 1250 of this session, as the
    // literals below are compiled.
    struct Text {
        const char* name;
        std::string expected;
    };
    const Text texts[] = {
        {"CompanyName", "Tarmelo Zabaweko"},
        {"FileDescription", "Instalator i program uruchamiający Tarmelo Zabaweko Bazaro"},
        {"FileVersion", STARTER_CMAKE_VERSION},
        {"ProductName", kProductName},
        {"ProductVersion", STARTER_CMAKE_VERSION},
        {"OriginalFilename", "starter.exe"},
        {"LegalCopyright", "Copyright © 2026 Tarmelo Zabaweko"},
    };
    for (const Text& text : texts) {
        SCOPED_TRACE(text.name);
        char* value = nullptr;
        const std::string path = std::string("\\StringFileInfo\\041504E2\\") + text.name;
        ASSERT_TRUE(::VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length));
        EXPECT_EQ(std::string(value), text.expected);
    }
}

// ---- Manifest -------------------------------------------------------------------------------

// Releases the activation context at the end of the scope.
struct ActivationContext {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~ActivationContext() {
        if (handle != INVALID_HANDLE_VALUE) ::ReleaseActCtx(handle);
    }
};

bool Contains(const std::vector<BYTE>& bytes, const GUID& id) {
    if (bytes.size() < sizeof id) return false;
    for (size_t at = 0; at + sizeof id <= bytes.size(); ++at)
        if (std::memcmp(&bytes[at], &id, sizeof id) == 0) return true;
    return false;
}

// The manifest as the system's loader parses it: an activation context made from the program's
// manifest resource and queried. What Windows does with the declarations (no version lie, no
// compatibility shims, the elevation prompt) Wine does not show; that the loader reads them from
// the built file, it does.
TEST(Manifest, DeclaresTheWindowsVersionsAndKeepsElevationDpiAndCommonControls) {
    const std::wstring program = Widen(ProgramUnderTest());
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    ActivationContext context{::CreateActCtxW(&request)};
    ASSERT_NE(context.handle, INVALID_HANDLE_VALUE) << "manifest not accepted, error " << ::GetLastError();

    // Windows 7, 8, 8.1 and 10/11, and nothing else. The element layout differs between SDKs
    // (a MaxVersionTested field was added), so the identifiers are looked for in the raw answer.
    std::vector<BYTE> compatibility(4096);
    SIZE_T written = 0;
    ASSERT_TRUE(::QueryActCtxW(0, context.handle, nullptr, CompatibilityInformationInActivationContext,
                               compatibility.data(), compatibility.size(), &written))
        << ::GetLastError();
    compatibility.resize(written);
    ASSERT_GE(written, sizeof(DWORD));
    DWORD count = 0;
    std::memcpy(&count, compatibility.data(), sizeof count);
    EXPECT_EQ(count, 4u);
    const struct {
        const char* name;
        GUID id;
    } systems[] = {
        {"Windows 7", {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}},
        {"Windows 8", {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}},
        {"Windows 8.1", {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}},
        {"Windows 10 and 11", {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}},
    };
    for (const auto& system : systems) EXPECT_TRUE(Contains(compatibility, system.id)) << system.name;

    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
    ASSERT_TRUE(::QueryActCtxW(0, context.handle, nullptr, RunlevelInformationInActivationContext, &runLevel,
                               sizeof runLevel, &written));
    EXPECT_EQ(runLevel.RunLevel, ACTCTX_RUN_LEVEL_REQUIRE_ADMIN);
    EXPECT_EQ(runLevel.UiAccess, 0u);

    wchar_t dpiAware[32] = L"";
    ASSERT_TRUE(::QueryActCtxSettingsW(0, context.handle, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                                       L"dpiAware", dpiAware, 32, &written));
    EXPECT_EQ(std::wstring(dpiAware), L"true");

    // The common-controls 6 dependency: with the context active, comctl32 is redirected.
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(::ActivateActCtx(context.handle, &cookie));
    ACTCTX_SECTION_KEYED_DATA found{};
    found.cbSize = sizeof found;
    const BOOL redirected =
        ::FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll", &found);
    ::DeactivateActCtx(0, cookie);
    EXPECT_TRUE(redirected) << "comctl32.dll is not redirected to version 6";
}

// ---- Apps & features entry ------------------------------------------------------------------

std::string DownloadsFolder() {
    char profile[MAX_PATH] = "";
    ::GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH);
    return std::string(profile) + "\\Downloads";
}

bool EntryExists() {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEntryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

// A value of the entry: its type and bytes, or nullopt when it is missing.
struct RegistryValue {
    DWORD type = 0;
    std::string bytes;
};
std::optional<RegistryValue> EntryValue(const char* name) {
    RegistryValue value;
    char data[2048];
    DWORD size = sizeof data;
    if (::RegGetValueA(HKEY_LOCAL_MACHINE, kEntryKey, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, data, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    value.bytes.assign(data, size);
    return value;
}
std::string EntryText(const char* name) {
    const auto value = EntryValue(name);
    if (!value || value->type != REG_SZ) return "<not a REG_SZ>";
    return std::string(value->bytes.c_str());
}
std::optional<DWORD> EntryNumber(const char* name) {
    const auto value = EntryValue(name);
    if (!value || value->type != REG_DWORD || value->bytes.size() != sizeof(DWORD)) return std::nullopt;
    DWORD number = 0;
    std::memcpy(&number, value->bytes.data(), sizeof number);
    return number;
}

// The product names Wine's Apps & features client lists, one per line of its "--list" output
// ("{key}|||name").
std::vector<std::string> ListedPrograms(const std::string& scratch) {
    const std::string output = scratch + "\\listed.txt";
    driver::StartOptions options;
    options.commandLine = "uninstaller.exe --list";
    options.outputFile = output;
    driver::Process lister = driver::Process::Start(options);
    EXPECT_TRUE(lister.ok()) << lister.error();
    EXPECT_TRUE(lister.WaitExit(30000).has_value()) << "uninstaller --list did not end";
    std::vector<std::string> names;
    for (std::string line : test_files::ReadLines(output)) {
        const size_t bar = line.find("|||");
        if (bar != std::string::npos) names.push_back(line.substr(bar + 3));
    }
    return names;
}
bool Listed(const std::string& scratch) {
    for (const std::string& name : ListedPrograms(scratch))
        if (name == kProductName) return true;
    return false;
}

bool ProcessRunning(const char* image) {
    driver::Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = snapshot && ::Process32First(snapshot.get(), &entry); more;
         more = ::Process32Next(snapshot.get(), &entry)) {
        if (::lstrcmpiA(entry.szExeFile, image) == 0) return true;
    }
    return false;
}

// Titles of the visible top-level windows with their image names, for failure messages.
std::string VisibleWindows() {
    std::string list;
    ::EnumWindows(
        [](HWND window, LPARAM data) WINAPI -> BOOL {
            if (!::IsWindowVisible(window)) return TRUE;
            auto* out = reinterpret_cast<std::string*>(data);
            *out += " [" + driver::WindowTitle(window) + "]";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&list));
    return list.empty() ? " none" : list;
}

template <typename Condition>
bool WaitFor(Condition condition, DWORD timeoutMs) {
    for (const DWORD start = ::GetTickCount();; ::Sleep(50)) {
        if (condition()) return true;
        if (::GetTickCount() - start >= timeoutMs) return false;
    }
}

class AppsEntry : public ::testing::Test {
protected:
    void SetUp() override {
        CleanUp();
        ::CreateDirectoryA(m_scratch.c_str(), nullptr);
    }
    void TearDown() override {
        for (const char* image : {"instalator.exe", "rudedav-e.exe", "tarmelodeinstaler.exe"}) driver::KillAll(image);
        CleanUp();
    }

    void CleanUp() {
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEntryKey);
        for (const std::string& path :
             {ProgramFilesFolder() + "\\Tarmelo Zabaweko", PolishBase(), ProgramFilesFolder() + "\\tarmelodeinstaler.exe",
              ProgramFilesFolder() + "\\tarmelouninstall_aux.bat", ShellFolder(CSIDL_PROGRAMS) + "\\Tarmelo Zabaweko",
              ShellFolder(CSIDL_DESKTOPDIRECTORY) + "\\Tarmelo Zabaweko Bazaro.lnk", Installer(), m_scratch})
            RemoveAll(path);
    }

    static std::string Installer() { return DownloadsFolder() + "\\instalator.exe"; }
    // A base folder with Polish letters, which reach the registry through the ANSI calls.
    static std::string PolishBase() { return "C:\\Gry żółte"; }

    // Runs the program from the Downloads folder as a player would, confirms the page (with
    // `base` typed into its folder field unless empty) and waits until the installed launcher
    // has run: it deletes the installer. The launcher then finds the starter guard held by this
    // test and ends without updating, so nothing goes to the network.
    void Install(const std::string& base) {
        ::CreateDirectoryA(DownloadsFolder().c_str(), nullptr);
        ASSERT_TRUE(::CopyFileA(ProgramUnderTest().c_str(), Installer().c_str(), FALSE));
        driver::StartOptions options;
        options.commandLine = "\"" + Installer() + "\"";
        options.workingFolder = DownloadsFolder();
        driver::Process installer = driver::Process::Start(options);
        ASSERT_TRUE(installer.ok()) << installer.error();
        HWND page = driver::WaitDialog(kPageTitle, 1005, kWindowWaitMs, installer.pid());
        ASSERT_NE(page, nullptr) << "no install page";
        // The installer holds the guard now; this handle keeps its name alive after it ends.
        driver::Handle guard(::CreateSemaphoreA(nullptr, 1, 1, "semafor_starter"));
        ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        if (!base.empty()) {
            DWORD_PTR result = 0;
            ASSERT_TRUE(::SendMessageTimeoutA(::GetDlgItem(page, 1001), WM_SETTEXT, 0,
                                              reinterpret_cast<LPARAM>(base.c_str()), SMTO_ABORTIFHUNG, 5000, &result));
        }
        ASSERT_TRUE(driver::ClickButton(page, IDOK));
        const auto code = installer.WaitExit(kWindowWaitMs);
        ASSERT_TRUE(code.has_value()) << "the installer still runs";
        EXPECT_EQ(*code, 0u);
        EXPECT_TRUE(WaitFor([] { return !IsFile(Installer()); }, 15000)) << "the launcher did not delete the installer";
        EXPECT_TRUE(WaitFor([] { return !ProcessRunning("rudedav-e.exe"); }, 15000)) << "the launcher still runs";
    }

    const std::string m_scratch = [] {
        char temp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, temp);
        return std::string(temp) + "apps-entry";
    }();
};

TEST_F(AppsEntry, InstallRegistersTheProductAndItsUninstallStringRemovesIt) {
    ASSERT_FALSE(Listed(m_scratch)) << "listed before the install";
    ASSERT_NO_FATAL_FAILURE(Install(""));

    const std::string root = ProgramFilesFolder() + "\\Tarmelo Zabaweko\\Bazaro";
    const std::string launcher = root + "\\rudedav-e\\rudedav-e.exe";
    EXPECT_EQ(EntryText("DisplayName"), kProductName);
    EXPECT_EQ(EntryText("DisplayIcon"), launcher);
    EXPECT_EQ(EntryText("UninstallString"), "\"" + launcher + "\" /uninstall");
    EXPECT_EQ(EntryText("InstallLocation"), root);
    EXPECT_EQ(EntryText("Publisher"), "Tarmelo Zabaweko");
    EXPECT_EQ(EntryText("DisplayVersion"), STARTER_CMAKE_VERSION);
    EXPECT_EQ(EntryNumber("NoModify"), 1u);
    EXPECT_EQ(EntryNumber("NoRepair"), 1u);
    // The launcher and its marker, in KB rounded up.
    const DWORD bytes = static_cast<DWORD>(ReadBytes(launcher).size() + ReadBytes(root + "\\rudedav-e\\rudedav-e.x").size());
    EXPECT_EQ(EntryNumber("EstimatedSize"), (bytes + 1023) / 1024);

    // The same command as the Start-menu uninstall shortcut.
    const test_files::LinkProperties link =
        test_files::LoadLink(ShellFolder(CSIDL_PROGRAMS) + "\\Tarmelo Zabaweko\\Bazaro\\Uninstall.lnk");
    EXPECT_TRUE(link.loaded);
    EXPECT_EQ(EntryText("UninstallString"), "\"" + link.target + "\" " + link.arguments);

    EXPECT_TRUE(Listed(m_scratch)) << "Wine's Apps & features does not list the product";

    // Run as a command line, as Apps & features runs it, from a folder that is not the launcher's:
    // Windows starts it from a folder of its own choosing.
    driver::StartOptions options;
    options.commandLine = EntryText("UninstallString");
    options.workingFolder = "C:\\windows";
    driver::Process first = driver::Process::Start(options);
    ASSERT_TRUE(first.ok()) << first.error();
    const auto firstEnd = first.WaitExit(kWindowWaitMs);
    EXPECT_TRUE(firstEnd.has_value() && *firstEnd == 0) << "the first stage ends by itself with 0";
    HWND question = driver::WaitMessageBox(kUninstallCaption, kWindowWaitMs);
    ASSERT_NE(question, nullptr) << "no uninstall question; windows:" << VisibleWindows()
                                 << (IsFile(ProgramFilesFolder() + "\\tarmelodeinstaler.exe") ? "; the copy exists" : "")
                                 << (IsFile(launcher) ? "; the launcher exists" : "");
    EXPECT_EQ(driver::MessageBoxText(question), kQuestion);
    ASSERT_TRUE(driver::AnswerMessageBox(question, IDYES));
    ASSERT_TRUE(driver::WaitGone(question, 5000));
    // The job's steps wait 4.5 s between them alone.
    HWND done = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            done = driver::WaitMessageBox(kUninstallCaption, 0);
            return done && driver::MessageBoxText(done) == kSuccess;
        },
        60000))
        << "no success box; last box: " << (done ? driver::MessageBoxText(done) : "none");
    EXPECT_FALSE(EntryExists()) << "the entry outlives the product folder";
    ASSERT_TRUE(driver::AnswerMessageBox(done, IDOK));
    EXPECT_TRUE(WaitFor([] { return !IsFile(ProgramFilesFolder() + "\\tarmelodeinstaler.exe"); }, 20000))
        << "the uninstaller copy did not remove itself";

    EXPECT_FALSE(IsFolder(ProgramFilesFolder() + "\\Tarmelo Zabaweko"));
    EXPECT_FALSE(IsFolder(ShellFolder(CSIDL_PROGRAMS) + "\\Tarmelo Zabaweko"));
    EXPECT_FALSE(Listed(m_scratch)) << "still listed after the uninstall";
}

// Polish letters in the paths reach the registry as code page 1250 through the ANSI calls and
// are stored as the right UTF-16 characters; a second install over the first keeps one entry.
TEST_F(AppsEntry, PolishFolderNamesAreStoredAsTheirCharacters) {
    ASSERT_NO_FATAL_FAILURE(Install(""));
    ASSERT_TRUE(::CreateDirectoryA(PolishBase().c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(Install(PolishBase()));

    wchar_t location[MAX_PATH] = L"";
    DWORD size = sizeof location;
    ASSERT_EQ(::RegGetValueW(HKEY_LOCAL_MACHINE, Widen(kEntryKey).c_str(), L"InstallLocation", RRF_RT_REG_SZ, nullptr,
                             location, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(location), L"C:\\Gry \u017c\u00f3\u0142te\\Tarmelo Zabaweko\\Bazaro");
    EXPECT_EQ(EntryText("UninstallString"),
              "\"" + PolishBase() + "\\Tarmelo Zabaweko\\Bazaro\\rudedav-e\\rudedav-e.exe\" /uninstall");
    std::vector<std::string> listed = ListedPrograms(m_scratch);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), kProductName), 1);
}

}  // namespace
