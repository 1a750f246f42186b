// The install job end to end: the real program started from the Downloads folder, driven through
// its page, and what it leaves on disk, in the shell folders, in the registry and in the
// browsers' settings read back afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "deployment.h"
#include "resources/resource.h"
#include "tests/install/install_harness.h"
#include "tests/update/support/fetch_fixtures.h"
#include "tests/update/support/test_server.h"

using namespace install_test;

namespace {

const char kPageTitle[] = "Instalator Tarmelo Zabaweko";
const char kCancelQuestion[] = "Instalacja nie zakończona. Czy na pewno chcesz zakończyć aplikację?";
// Message boxes without a caption of their own show the program's name: the installer's file stem.
const char kAppCaption[] = "instalator";
const char kStartPageQuery[] =
    "/?utm_source=zovid&utm_medium=gra1&utm_campaign=vortalosg_start_gry";
const char kIeKey[] = "Software\\Microsoft\\Internet Explorer\\Main";

// The shell's link object stores the target with doubled separators collapsed (the working
// folder is stored as given).
std::string AsLinkStoresIt(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '\\' && out.size() > 2 && out.back() == '\\') continue;
        out.push_back(c);
    }
    return out;
}

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

// The "Start Page" value of Internet Explorer, or nullopt when there is none.
std::optional<std::string> IeStartPage() {
    char value[1024];
    DWORD size = sizeof value;
    if (::RegGetValueA(HKEY_CURRENT_USER, kIeKey, "Start Page", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(value);
}

void DeleteIeStartPage() {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kIeKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        ::RegDeleteValueA(key, "Start Page");
        ::RegCloseKey(key);
    }
}

// Settings files of Chrome, Opera and Firefox at the current user's profile paths (the second
// path of each browser, the one a recent Windows uses).
struct BrowserProfiles {
    std::string chrome = UserProfile() + "\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Preferences";
    std::string opera = UserProfile() + "\\AppData\\Roaming\\Opera\\Opera\\operaprefs.ini";
    std::string firefoxIni = UserProfile() + "\\AppData\\Roaming\\Mozilla\\Firefox\\profiles.ini";
    std::string firefoxPrefs = UserProfile() + "\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\t0.default\\prefs.js";

    static constexpr const char* kChrome = "{\"homepage\": \"http://old.example/\", \"homepage_is_newtabpage\": false}";
    // The value line is the file's last and has no line end.
    static constexpr const char* kOpera = "[User Prefs]\r\nHome URL=http://old.example/";
    static constexpr const char* kIni = "[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles\\t0.default\r\n";
    static constexpr const char* kPrefs = "user_pref(\"browser.startup.homepage\", \"http://old.example/\");\r\n";

    void Create() const {
        WriteBytes(chrome, kChrome);
        WriteBytes(chrome + ".org", "backup of an earlier installation");
        WriteBytes(opera, kOpera);
        WriteBytes(firefoxIni, kIni);
        WriteBytes(firefoxPrefs, kPrefs);
    }
    static void Remove() {
        for (const char* folder : {"\\AppData\\Local\\Google", "\\AppData\\Roaming\\Opera", "\\AppData\\Roaming\\Mozilla"})
            RemoveAll(UserProfile() + folder);
    }
};

class InstallJob : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, temp);
        m_scratch = std::string(temp) + "install-job-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        RemoveAll(m_scratch);
        ::CreateDirectoryA(m_scratch.c_str(), nullptr);
        m_results = m_scratch + "\\results.txt";
        CleanProductTraces();
    }
    void TearDown() override {
        m_run.reset();
        driver::KillAll("rudedav-e.exe");
        CleanProductTraces();
        RemoveAll(m_scratch);
    }

    static void CleanProductTraces() {
        RemoveAll(ProgramFilesFolder() + "\\Tarmelo Zabaweko");
        RemoveAll("C:\\Tarmelo Zabaweko");
        RemoveAll(DesktopFolder() + "\\Tarmelo Zabaweko Bazaro.lnk");
        RemoveAll(ProgramsFolder() + "\\Tarmelo Zabaweko");
        RemoveAll(DownloadsFolder() + "\\instalator.exe");
        BrowserProfiles::Remove();
        DeleteIeStartPage();
    }

    // Starts the installer and waits for its page.
    HWND Start(const InstallerRun::Options& options = {}) {
        m_run = std::make_unique<InstallerRun>(m_results, options);
        if (!m_run->ok()) return nullptr;
        return WaitFolderPage(m_run->pid(), kWindowWaitMs);
    }

    // The installer's end: its exit code, or nullopt (and a failure) while it still runs.
    std::optional<DWORD> WaitEnd(DWORD timeoutMs = 20000) {
        const auto code = m_run->process().WaitExit(timeoutMs);
        if (!code) {
            HWND box = FindBox();
            ADD_FAILURE() << "the installer still runs" << (box ? "; a box says: " + driver::MessageBoxText(box) : "");
        }
        return code;
    }
    HWND FindBox(DWORD timeoutMs = 0) const {
        for (const char* caption : {kAppCaption, kPageTitle}) {
            if (HWND box = WaitBox(caption, m_run->pid(), timeoutMs)) return box;
        }
        return nullptr;
    }

    std::string m_scratch;
    std::string m_results;
    std::unique_ptr<InstallerRun> m_run;
};

void ExpectLink(const std::string& path, const std::string& target, const std::string& arguments,
                const std::string& description) {
    SCOPED_TRACE(path);
    const LinkProperties link = LoadLink(path);
    ASSERT_TRUE(link.loaded);
    EXPECT_EQ(link.target, AsLinkStoresIt(target));
    EXPECT_EQ(link.arguments, arguments);
    EXPECT_EQ(link.description, description);
    EXPECT_EQ(link.workingFolder, target.substr(0, target.find_last_of('\\')));
}

}  // namespace

TEST_F(InstallJob, ConfirmLaysOutTheInstallationAndStartsTheLauncher) {
    const std::string root = ProgramFilesFolder() + "\\Tarmelo Zabaweko\\Bazaro\\";
    const std::string launcher = root + "rudedav-e\\rudedav-e.exe";
    const std::string marker = root + "rudedav-e\\rudedav-e.x";
    // Leftovers of an earlier attempt are overwritten and truncated.
    WriteBytes(launcher, "an older launcher");
    // The browser's mark, which Windows' CopyFileA carries from the downloaded installer to the
    // copy. Wine keeps no alternate streams: to it "<file>:Zone.Identifier" is a file of that
    // name, so the mark is put there before the copy; the program must delete it.
    const std::string mark = launcher + ":Zone.Identifier";
    WriteBytes(mark, "[ZoneTransfer]\r\nZoneId=3\r\n");
    WriteBytes(marker, "C:\\a\\much\\longer\\path\\of\\an\\earlier\\installer\\than\\this\\one.exe\r\n");
    const BrowserProfiles profiles;
    profiles.Create();

    HWND page = Start();
    ASSERT_NE(page, nullptr);
    const std::string installer = m_run->installer();
    ASSERT_TRUE(driver::ClickButton(page, IDOK));
    const auto code = WaitEnd();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);

    EXPECT_EQ(ReadBytes(launcher), ReadBytes(InstallTestProgram())) << "the launcher is a copy of the installer";
    EXPECT_FALSE(IsFile(mark)) << "the copy keeps the mark of the web";
    EXPECT_EQ(ReadBytes(marker), installer) << "the marker holds the installer's path and nothing else";

    ExpectLink(DesktopFolder() + "\\Tarmelo Zabaweko Bazaro.lnk", launcher, "", launcher);
    const std::string menu = ProgramsFolder() + "\\Tarmelo Zabaweko\\Bazaro";
    ExpectLink(menu + "\\Tarmelo Zabaweko Bazaro.lnk", launcher, "", launcher);
    ExpectLink(menu + "\\Uninstall.lnk", launcher, "/uninstall", launcher + " /uninstall");

    // The launcher: started in its own folder with the one switch, shown normally (Windows gives
    // that show mode to its first window, which Wine does not); it deletes the installer once
    // the installer has ended.
    EXPECT_EQ(m_run->WaitResult("launcher show=", 15000), "launcher show=" + std::to_string(SW_SHOWNORMAL));
    EXPECT_EQ(m_run->WaitResult("launcher args=", 0), "launcher args=/delpreinstal");
    const std::string cwd = m_run->WaitResult("launcher cwd=", 0);
    EXPECT_EQ(WithoutTrailingSeparator(cwd.substr(cwd.find('=') + 1)), root + "rudedav-e");
    bool deleted = false;
    for (int i = 0; i < 100 && !(deleted = !IsFile(installer)); ++i) ::Sleep(100);
    EXPECT_TRUE(deleted) << "the installer file is still there";

    // The start-page offer was not ticked: no browser changed.
    EXPECT_EQ(IeStartPage(), std::nullopt);
    EXPECT_EQ(ReadBytes(profiles.chrome), BrowserProfiles::kChrome);
    EXPECT_EQ(ReadBytes(profiles.chrome + ".org"), "backup of an earlier installation");
    EXPECT_EQ(ReadBytes(profiles.opera), BrowserProfiles::kOpera);
    EXPECT_EQ(ReadBytes(profiles.firefoxPrefs), BrowserProfiles::kPrefs);
    EXPECT_FALSE(IsFile(profiles.opera + ".org"));
    EXPECT_FALSE(IsFile(profiles.firefoxPrefs + ".org"));
}

TEST_F(InstallJob, TickedOfferSetsEveryBrowsersStartPage) {
    const BrowserProfiles profiles;
    profiles.Create();
    // No Opera here: the writers after it still run.
    RemoveAll(UserProfile() + "\\AppData\\Roaming\\Opera");
    HWND page = Start();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(driver::ClickButton(page, IDC_START_PAGE));
    ::Sleep(100);
    ASSERT_EQ(driver::CheckState(page, IDC_START_PAGE), BST_CHECKED);
    ASSERT_TRUE(driver::ClickButton(page, IDOK));
    ASSERT_TRUE(WaitEnd().has_value());

    const std::optional<std::string> ie = IeStartPage();
    ASSERT_TRUE(ie.has_value());
    // The portal's main page over plain http: a host, the path "/" and the fixed query.
    EXPECT_EQ(ie->compare(0, 7, "http://"), 0) << *ie;
    const std::size_t path = ie->find('/', 7);
    ASSERT_NE(path, std::string::npos);
    EXPECT_GT(path, 7u);
    EXPECT_EQ(ie->substr(path), kStartPageQuery);
    const std::string address = *ie;

    EXPECT_EQ(ReadBytes(profiles.chrome),
              "{\"homepage\": \"" + address + "\", \"homepage_is_newtabpage\": false}");
    EXPECT_EQ(ReadBytes(profiles.chrome + ".org"), "backup of an earlier installation") << "an older backup is kept";
    EXPECT_FALSE(IsFile(profiles.opera));
    EXPECT_EQ(ReadBytes(profiles.firefoxPrefs), "user_pref(\"browser.startup.homepage\", \"" + address + "\");\r\n");
    EXPECT_EQ(ReadBytes(profiles.firefoxPrefs + ".org"), BrowserProfiles::kPrefs);
    EXPECT_EQ(ReadBytes(profiles.firefoxIni), BrowserProfiles::kIni);
}

TEST_F(InstallJob, CancelAsksFirstAndLeavesNothingBehind) {
    HWND page = Start();
    ASSERT_NE(page, nullptr);
    struct Way {
        const char* name;
        std::function<bool(HWND)> ask;
        int answer;
    };
    const Way ways[] = {
        {"Anuluj", [](HWND p) { return driver::ClickButton(p, IDCANCEL); }, IDNO},
        {"Escape", [](HWND p) { return driver::PressDialogKey(p, driver::Key::Escape); }, IDNO},
        {"close box", [](HWND p) { return driver::PostClose(p); }, IDYES},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(way.ask(page));
        HWND box = WaitBox(kPageTitle, m_run->pid(), 5000);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(driver::MessageBoxText(box), kCancelQuestion);
        EXPECT_EQ(::GetWindow(box, GW_OWNER), page) << "the question belongs to the page";
        ASSERT_TRUE(driver::AnswerMessageBox(box, way.answer));
        if (way.answer == IDNO) {
            EXPECT_TRUE(driver::WaitGone(box, 5000));
            EXPECT_TRUE(::IsWindowVisible(page)) << "No keeps the page";
        }
    }
    const auto code = WaitEnd();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    EXPECT_FALSE(IsFolder(ProgramFilesFolder() + "\\Tarmelo Zabaweko"));
    EXPECT_FALSE(IsFile(DesktopFolder() + "\\Tarmelo Zabaweko Bazaro.lnk"));
    EXPECT_FALSE(IsFolder(ProgramsFolder() + "\\Tarmelo Zabaweko"));
    EXPECT_TRUE(IsFile(m_run->installer()));
    EXPECT_EQ(m_run->Results(), std::vector<std::string>{"install"}) << "no launcher was started";
}

TEST_F(InstallJob, ShortcutOptionsAndBaseFolders) {
    struct Case {
        const char* name;
        std::string base;  // typed into the base-folder field; empty: keep Program Files
        bool desktop, menu;
    };
    const Case cases[] = {
        {"Start menu off", m_scratch + "\\base", true, false},
        {"desktop off, drive root", "C:\\", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanProductTraces();
        ::DeleteFileA(m_results.c_str());
        ::CreateDirectoryA((m_scratch + "\\base").c_str(), nullptr);
        HWND page = Start();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(SetControlText(page, IDC_BASE_FOLDER, c.base));
        if (!c.desktop) driver::ClickButton(page, IDC_DESKTOP_SHORTCUT);
        if (!c.menu) driver::ClickButton(page, IDC_START_MENU);
        ::Sleep(100);
        ASSERT_TRUE(driver::ClickButton(page, IDOK));
        ASSERT_TRUE(WaitEnd().has_value());

        // The base folder is used as it is: a drive root gives a doubled separator.
        const std::string launcher = c.base + "\\Tarmelo Zabaweko\\Bazaro\\rudedav-e\\rudedav-e.exe";
        EXPECT_TRUE(IsFile(launcher)) << launcher;
        EXPECT_EQ(ReadBytes(c.base + "\\Tarmelo Zabaweko\\Bazaro\\rudedav-e\\rudedav-e.x"), m_run->installer());
        const std::string desktopLink = DesktopFolder() + "\\Tarmelo Zabaweko Bazaro.lnk";
        const std::string menu = ProgramsFolder() + "\\Tarmelo Zabaweko\\Bazaro";
        EXPECT_EQ(IsFile(desktopLink), c.desktop);
        EXPECT_EQ(IsFile(menu + "\\Tarmelo Zabaweko Bazaro.lnk"), c.menu);
        EXPECT_EQ(IsFile(menu + "\\Uninstall.lnk"), c.menu) << "the uninstall shortcut goes with the Start menu";
        EXPECT_EQ(IsFolder(ProgramsFolder() + "\\Tarmelo Zabaweko"), c.menu);
        if (c.desktop) ExpectLink(desktopLink, launcher, "", launcher);
        if (c.menu) ExpectLink(menu + "\\Uninstall.lnk", launcher, "/uninstall", launcher + " /uninstall");
        EXPECT_FALSE(m_run->WaitResult("launcher show=", 15000).empty());
        m_run.reset();
        driver::KillAll("rudedav-e.exe");
    }
}

TEST_F(InstallJob, TreeThatCannotBeMadeKeepsThePageOpen) {
    struct Case {
        const char* name;
        std::string blocker;  // a file standing where a folder must go
    };
    const std::string base = m_scratch + "\\base";
    const Case cases[] = {
        {"install tree", base + "\\Tarmelo Zabaweko"},
        {"launcher folder", base + "\\Tarmelo Zabaweko\\Bazaro\\rudedav-e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveAll(base);
        ASSERT_TRUE(WriteBytes(c.blocker, "not a folder"));
        HWND page = Start();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(SetControlText(page, IDC_BASE_FOLDER, base));
        ASSERT_TRUE(driver::ClickButton(page, IDOK));
        HWND box = WaitBox(kAppCaption, m_run->pid(), 5000);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(driver::MessageBoxText(box), "Nie mogę stworzyć folderu.");
        ASSERT_TRUE(driver::AnswerMessageBox(box, IDOK));
        ASSERT_TRUE(driver::WaitGone(box, 5000));
        EXPECT_TRUE(::IsWindowVisible(page)) << "the page stays";
        EXPECT_EQ(driver::ControlText(page, IDC_BASE_FOLDER), base) << "with the user's folder";
        EXPECT_TRUE(IsFile(c.blocker));
        EXPECT_FALSE(IsFile(base + "\\Tarmelo Zabaweko\\Bazaro\\rudedav-e\\rudedav-e.x"));

        // Cancelling now closes without writing anything more.
        ASSERT_TRUE(driver::ClickButton(page, IDCANCEL));
        HWND question = WaitBox(kPageTitle, m_run->pid(), 5000);
        ASSERT_NE(question, nullptr);
        driver::AnswerMessageBox(question, IDYES);
        ASSERT_TRUE(WaitEnd().has_value());
        EXPECT_TRUE(m_run->WaitResult("launcher", 0).empty());
        m_run.reset();
    }
}

// gzip of the bytes, as the servers publish ".comp" variants.
using update_test::Gzip;

// The launcher cannot be copied (another program holds it open), so it comes from the update
// servers, with the progress window on screen for the transfer.
TEST_F(InstallJob, CopyFailureFetchesTheLauncherFromTheServers) {
    update_test::TestServer server(STARTER_PRIMARY_HOST, STARTER_SECONDARY_HOST);
    ASSERT_TRUE(server.Started()) << server.StartError();
    const std::string served = "launcher bytes as the servers publish them\n" + std::string(50000, 'L');
    // An ".exe" is asked for in its compressed variant first.
    ASSERT_TRUE(server.Publish("primary", "rudedav-e/rudedav-e.exe.comp", Gzip(served)));
    ASSERT_TRUE(server.Publish("primary", "rudedav-e/rudedav-e.exe", served));
    ASSERT_TRUE(server.Publish("secondary", "rudedav-e/rudedav-e.exe", served));
    // The answer waits a moment, so the lock can be let go once the window shows.
    ASSERT_TRUE(server.SetRule(R"({"path": "/g/rudedav-e/rudedav-e.exe.comp", "mode": "stall", "before_ms": 1500})"));

    const std::string launcher = ProgramFilesFolder() + "\\Tarmelo Zabaweko\\Bazaro\\rudedav-e\\rudedav-e.exe";
    ASSERT_TRUE(WriteBytes(launcher, "held open"));
    HANDLE lock = ::CreateFileA(launcher.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    HWND page = Start({server.BaseUrl("primary"), server.BaseUrl("secondary")});
    ASSERT_NE(page, nullptr);
    HWND progress = FindProgressWindow(m_run->pid());
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(driver::ClickButton(page, IDOK));

    // The window comes on screen, centred, and shows the transfer in its title.
    bool shown = false;
    for (int i = 0; i < 200 && !shown; ++i, ::Sleep(25)) {
        RECT rect{};
        ::GetWindowRect(progress, &rect);
        shown = rect.left >= 0 && rect.right <= ::GetSystemMetrics(SM_CXSCREEN);
    }
    ::CloseHandle(lock);
    ASSERT_TRUE(shown) << "the progress window stayed off screen";
    RECT rect{};
    ::GetWindowRect(progress, &rect);
    EXPECT_NEAR((rect.left + rect.right) / 2.0, ::GetSystemMetrics(SM_CXSCREEN) / 2.0, 1.0);
    const std::string title = driver::WindowTitle(progress);
    EXPECT_NE(title.find("otwieranie"), std::string::npos) << title;

    const auto code = WaitEnd();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(ReadBytes(launcher), served);
    EXPECT_EQ(ReadBytes(ProgramFilesFolder() + "\\Tarmelo Zabaweko\\Bazaro\\rudedav-e\\rudedav-e.x"), m_run->installer());
    EXPECT_TRUE(IsFile(ProgramsFolder() + "\\Tarmelo Zabaweko\\Bazaro\\Uninstall.lnk"));
    bool compressed = false;
    for (const update_test::ServedRequest& request : server.Requests()) {
        compressed |= request.path == "/g/rudedav-e/rudedav-e.exe.comp" && request.status == 200 &&
                      request.server == "primary";
    }
    EXPECT_TRUE(compressed) << "the launcher did not come as the primary server's compressed variant";
    // What the servers gave is no program: the launcher cannot start, so nothing deletes the
    // installer, and the installer ends all the same.
    ::Sleep(1000);
    EXPECT_TRUE(IsFile(m_run->installer()));
}

// The launcher cannot be placed (copy and download both fail) or the marker cannot be written:
// the user is told, and a fresh page comes back, not the choices of the failed attempt.
TEST_F(InstallJob, FailedLayoutBringsBackAFreshPage) {
    update_test::TestServer server(STARTER_PRIMARY_HOST, STARTER_SECONDARY_HOST);
    ASSERT_TRUE(server.Started()) << server.StartError();  // publishes nothing: 404 everywhere

    const std::string base = m_scratch + "\\base";
    const std::string launcherFolder = base + "\\Tarmelo Zabaweko\\Bazaro\\rudedav-e\\";
    const std::string launcher = launcherFolder + "rudedav-e.exe";
    const std::string marker = launcherFolder + "rudedav-e.x";
    struct Case {
        const char* name;
        bool lockLauncher;    // held open, so the copy fails and the servers have nothing
        bool folderAtMarker;  // a folder where the marker file must go
    };
    for (const Case& c : {Case{"copy and download fail", true, false}, Case{"marker cannot be written", false, true}}) {
        SCOPED_TRACE(c.name);
        RemoveAll(base);
        ::DeleteFileA(m_results.c_str());
        HANDLE lock = INVALID_HANDLE_VALUE;
        if (c.lockLauncher) {
            ASSERT_TRUE(WriteBytes(launcher, "held open"));
            lock = ::CreateFileA(launcher.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        }
        if (c.folderAtMarker) {
            ASSERT_TRUE(WriteBytes(marker + "\\inside", ""));
        }

        HWND page = Start({server.BaseUrl("primary"), server.BaseUrl("secondary")});
        ASSERT_NE(page, nullptr);
        // The user's choices on this showing: another folder, no desktop shortcut, the offer ticked.
        ASSERT_TRUE(SetControlText(page, IDC_BASE_FOLDER, base));
        driver::ClickButton(page, IDC_DESKTOP_SHORTCUT);
        driver::ClickButton(page, IDC_START_PAGE);
        ::Sleep(100);
        ASSERT_TRUE(driver::ClickButton(page, IDOK));

        HWND box = WaitBox(kAppCaption, m_run->pid(), 20000);
        if (lock != INVALID_HANDLE_VALUE) ::CloseHandle(lock);
        ASSERT_NE(box, nullptr);
        const std::string text = driver::MessageBoxText(box);
        if (c.lockLauncher) {
            const std::string expected =
                "Nie mogę skopiować pliku:\n" + m_run->installer() + "\ndo " + launcher + "\nerror:";
            ASSERT_EQ(text.substr(0, expected.size()), expected);
            const std::string code = text.substr(expected.size());
            EXPECT_FALSE(code.empty());
            EXPECT_EQ(code.find_first_not_of("-0123456789"), std::string::npos) << code;
            EXPECT_EQ(ReadBytes(launcher), "held open");
        } else {
            EXPECT_EQ(text, "Nie mogę utworzyć pliku.");
            EXPECT_EQ(ReadBytes(launcher), ReadBytes(InstallTestProgram())) << "the copy came first";
        }
        ASSERT_TRUE(driver::AnswerMessageBox(box, IDOK));

        // A new page: Program Files and the initial check states again.
        HWND again = nullptr;
        for (int i = 0; i < 200 && !again; ++i, ::Sleep(25)) {
            HWND found = WaitFolderPage(m_run->pid(), 0);
            if (found && found != page) again = found;
        }
        ASSERT_NE(again, nullptr) << "the page did not come back";
        EXPECT_EQ(driver::ControlText(again, IDC_BASE_FOLDER), ProgramFilesFolder());
        EXPECT_EQ(driver::CheckState(again, IDC_DESKTOP_SHORTCUT), BST_CHECKED);
        EXPECT_EQ(driver::CheckState(again, IDC_START_MENU), BST_CHECKED);
        EXPECT_EQ(driver::CheckState(again, IDC_START_PAGE), BST_UNCHECKED);
        EXPECT_FALSE(IsFile(marker));
        // Nothing after the failed step ran.
        EXPECT_FALSE(IsFolder(ProgramsFolder() + "\\Tarmelo Zabaweko"));
        EXPECT_EQ(IeStartPage(), std::nullopt);

        driver::ClickButton(again, IDCANCEL);
        HWND question = WaitBox(kPageTitle, m_run->pid(), 5000);
        ASSERT_NE(question, nullptr);
        driver::AnswerMessageBox(question, IDYES);
        ASSERT_TRUE(WaitEnd().has_value());
        EXPECT_EQ(m_run->Results(), std::vector<std::string>{"install"}) << "no launcher was started";
        m_run.reset();
    }
}
