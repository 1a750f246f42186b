// The uninstaller as a user meets it: the installed launcher started with "/uninstall" copies
// itself into the Program Files folder, the copy asks, removes the product and deletes itself.
// Every case lays out an installation in this prefix's real folders, with files beside it that
// must survive, and answers the message boxes with the window driver.
#include <windows.h>
// After <windows.h>, which it needs but does not include.
#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/driver/driver.h"
#include "tests/uninstall/product_layout.h"

using namespace layout;

namespace {

const char kCaption[] = "Deinstalator";
const char kQuestion[] = "Czy na pewno chcesz odinstalować Tarmelo Zabaweko?";
const char kProgramsRunning[] =
    "Co najmniej jeden z programów nie został zamknięty. Zamknij go i naciśnij OK aby kontynuować deinstalację.";
const char kSuccess[] = "Deinstalacja została zakończona sukcesem.";
const char kFileBlocked[] = "Nie można usunąć pliku:\n";
const char kFolderBlocked[] = "Nie można usunąć folderu:\n";
const char kBlockedTail[] = "\nUsuń przyczynę blokady i naciśnij OK aby spróbować jeszcze raz.";

// The desktop links the job deletes: four fixed names and the one the install job makes.
const char* const kDesktopLinks[] = {"Tarmelo Zabaweko.lnk", "Tarmelo Zabaweko Mozaiko.lnk",
                                     "Tarmelo Zabaweko Kapelo.lnk", "Tarmelo Zabaweko Vortalo.lnk",
                                     "Tarmelo Zabaweko Bazaro.lnk"};

const char kStarting[] = "Rozpoczynam deinstalację ...";
const char kDesktopStep[] = "Usuwanie linków na pulpicie ...";
const char kStartMenuStep[] = "Usuwanie wpisów w menu start ...";
const char kProgramsStep[] = "Sprawdzanie uruchomionych programów ...";
const char kHistoryStep[] = "Usuwanie archiwalnych zapisów ...";
const char kDataStep[] = "Usuwanie plików danych...";
const char kFinishing[] = "Kończenie deinstalacji...";

// The job waits 4.5 s between its steps alone; Wine adds its start-up.
const DWORD kBoxWaitMs = 30000;
// More boxes than any case needs.
const int kMostBoxes = 10;

std::string Title(const std::string& name) { return "Usuwanie " + name + "..."; }

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Creation and exit time of a process, 0 when they cannot be read.
struct Lifetime {
    ULONGLONG created = 0, exited = 0;
};

Lifetime LifetimeOf(HANDLE process) {
    FILETIME created = {}, exited = {}, kernel, user;
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return {};
    auto value = [](const FILETIME& time) { return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime; };
    return {value(created), value(exited)};
}

// A process whose parent ID is that of the ended process the fixture waited for.
struct Child {
    DWORD pid = 0;
    std::string image;
    // Null once it has ended.
    driver::Handle process;
    // Milliseconds after the parent's start; negative when it started before the parent.
    LONGLONG startedMs = 0;
    // Started while the parent ran: only such a process can be one the parent started.
    bool isChild = false;
};

// The processes that name `parentPid` as their parent, of which only those started during the
// lifetime of `parent` (ended, its handle still held) are really its children. A parent ID is
// no proof by itself: once a process has ended, Windows and Wine hand its ID out again, and
// whatever the ID's earlier owner started still names it. Under Wine that includes its services
// and desktop, which run for the whole session and name the long-ended wineboot.
std::vector<Child> ChildrenOf(DWORD parentPid, HANDLE parent) {
    const Lifetime lifetime = LifetimeOf(parent);
    std::vector<Child> children;
    driver::Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = snapshot && ::Process32First(snapshot.get(), &entry); more;
         more = ::Process32Next(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID != parentPid) continue;
        Child child;
        child.pid = entry.th32ProcessID;
        child.image = entry.szExeFile;
        // One that has ended already cannot be opened any more.
        child.process.reset(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child.pid));
        if (child.process) {
            const ULONGLONG created = LifetimeOf(child.process.get()).created;
            child.startedMs = (LONGLONG(created) - LONGLONG(lifetime.created)) / 10000;
            // Bounded by the exit too: an ID taken over after the snapshot belongs to a process
            // started after the parent had ended.
            child.isChild = lifetime.created != 0 && created >= lifetime.created && created <= lifetime.exited;
        }
        children.push_back(std::move(child));
    }
    return children;
}

// For failure messages: every process of the list with its image, ID and start.
std::string Describe(const std::vector<Child>& children) {
    std::string text;
    for (const Child& child : children) {
        text += "\n  " + child.image + " pid " + std::to_string(child.pid);
        if (!child.process) {
            text += ", ended";
            continue;
        }
        text += ", started " + std::to_string(child.startedMs) + " ms after the job";
        text += child.isChild ? "" : " (not the job's: the ID was reused)";
    }
    return text.empty() ? " none" : text;
}

std::string ImageOfWindow(HWND window) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    driver::Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!process || !::QueryFullProcessImageNameA(process.get(), 0, path, &size)) return {};
    return std::string(path, size);
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Checks that the titles announce every entry once, contents before the folder holding them.
// Entries are paths relative to the removed folder, and their names are unique.
void ExpectDepthFirst(const std::vector<std::string>& titles, const std::vector<std::string>& entries,
                      const std::string& what) {
    std::vector<std::string> expected;
    for (const std::string& entry : entries) expected.push_back(Title(entry.substr(entry.find_last_of('\\') + 1)));
    std::vector<std::string> sortedTitles = titles, sortedExpected = expected;
    std::sort(sortedTitles.begin(), sortedTitles.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sortedTitles, sortedExpected) << what;

    auto position = [&](const std::string& entry) {
        const std::string name = entry.substr(entry.find_last_of('\\') + 1);
        return std::find(titles.begin(), titles.end(), Title(name)) - titles.begin();
    };
    for (const std::string& entry : entries) {
        const size_t cut = entry.find_last_of('\\');
        if (cut == std::string::npos) continue;
        EXPECT_LT(position(entry), position(entry.substr(0, cut))) << what << ": " << entry << " after its folder";
    }
}

class UninstallRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_places = LookUpPlaces();
        ASSERT_FALSE(m_places.programFiles.empty());
        ASSERT_FALSE(m_places.desktop.empty());
        ASSERT_FALSE(m_places.programs.empty());
        ASSERT_FALSE(m_places.documents.empty());
        CleanUp();
        LayOut();
    }

    void TearDown() override {
        for (const char* image : {"tarmelodeinstaler.exe", "rudedav-e.exe", "wejscie.exe"}) driver::KillAll(image);
        CleanUp();
    }

    std::string Launcher() const { return m_places.InstallRoot() + "\\rudedav-e\\rudedav-e.exe"; }
    std::string Installed(const std::string& relative) const { return m_places.InstallRoot() + "\\" + relative; }

    // The installed product, its shortcuts and its history. Names are unique so that the order
    // of their titles can be checked.
    void LayOut() {
        ASSERT_TRUE(CopyProgram(UninstallerProgram(), Launcher()));
        ASSERT_TRUE(CopyProgram(SampleClientProgram(), Installed("wejscie\\wejscie.exe")));
        WriteFile(Installed("rudedav-e\\rudedav-e.x"), m_temp / "instalator.exe\n");
        WriteFile(Installed("rudedav-e\\rudedav-e.ver"), "66\n");
        for (const char* file : {"wejscie-g.cfg", "wejscie-g.cfg.his", "gry\\plansza.dat", "gry\\dzwieki\\bum.wav",
                                 "gry\\dzwieki\\efekt.exe", ".profil"})
            WriteFile(Installed(file));
        for (const char* link : {"Tarmelo Zabaweko Bazaro.lnk", "Uninstall.lnk"})
            WriteFile(m_places.StartMenuFolder() + "\\Bazaro\\" + link);
        for (const char* link : kDesktopLinks)
            WriteFile(m_places.desktop + "\\" + link);
        for (const char* file : {"partia-1.his", "2024\\partia-2.his"}) WriteFile(m_places.HistoryFolder() + "\\" + file);

        // Beside every folder the job removes, something it must leave alone.
        m_sentinels = {m_places.programFiles + "\\Tarmelo Zabaweko Kasyno\\zostaje.txt",
                      m_places.programFiles + "\\zostaje-w-program-files.txt",
                      m_places.desktop + "\\Tarmelo Zabaweko Kasyno.lnk",
                      m_places.desktop + "\\notatki.txt",
                      m_places.programs + "\\Tarmelo Zabaweko Kasyno\\gra.lnk",
                      m_places.documents + "\\Tarmelo Historia stara\\wpis.txt"};
        for (const std::string& sentinel : m_sentinels) WriteFile(sentinel, sentinel);
    }

    // The laid-out entries below the product folder that the full pass announces: all but the
    // programs, which the executables pass has deleted already.
    static std::vector<std::string> DataEntries() {
        return {"Bazaro",
                "Bazaro\\rudedav-e",
                "Bazaro\\rudedav-e\\rudedav-e.x",
                "Bazaro\\rudedav-e\\rudedav-e.ver",
                "Bazaro\\wejscie",
                "Bazaro\\wejscie-g.cfg",
                "Bazaro\\wejscie-g.cfg.his",
                "Bazaro\\gry",
                "Bazaro\\gry\\plansza.dat",
                "Bazaro\\gry\\dzwieki",
                "Bazaro\\gry\\dzwieki\\bum.wav",
                "Bazaro\\.profil"};
    }

    void CleanUp() {
        for (const std::string& path : {m_places.ProductFolder(), m_places.StartMenuFolder(), m_places.HistoryFolder(),
                                        m_places.UninstallerCopy(), m_places.Batch()})
            RemoveAll(path);
        for (const char* link : kDesktopLinks)
            RemoveAll(m_places.desktop + "\\" + link);
        for (const std::string& path :
             {m_places.programFiles + "\\Tarmelo Zabaweko Kasyno", m_places.programFiles + "\\zostaje-w-program-files.txt",
              m_places.desktop + "\\Tarmelo Zabaweko Kasyno.lnk", m_places.desktop + "\\notatki.txt",
              m_places.programs + "\\Tarmelo Zabaweko Kasyno", m_places.documents + "\\Tarmelo Historia stara",
              m_places.programFiles + "\\cel-pelny", m_places.desktop + "\\cel-pusty"})
            RemoveAll(path);
    }

    void ExpectSentinelsIntact() const {
        for (const std::string& sentinel : m_sentinels) EXPECT_EQ(ReadBytes(sentinel), sentinel) << sentinel;
    }

    void ExpectProductGone() const {
        EXPECT_FALSE(Exists(m_places.ProductFolder()));
        EXPECT_FALSE(Exists(m_places.StartMenuFolder()));
        EXPECT_FALSE(Exists(m_places.HistoryFolder()));
        for (const char* link : kDesktopLinks)
            EXPECT_FALSE(Exists(m_places.desktop + "\\" + link)) << link;
    }

    // Starts the launcher with "/uninstall" from its own folder, as its Start-menu shortcut does;
    // that first stage ends at once. Returns the second stage's question box.
    HWND StartUninstall() {
        driver::StartOptions options;
        options.commandLine = "\"" + Launcher() + "\" /uninstall";
        options.workingFolder = m_places.InstallRoot() + "\\rudedav-e";
        options.environment = {{"STARTER_TEST_PIXEL_FLAGS", "0x25"}, {"STARTER_TRACE_FILE", m_trace}};
        driver::Process first = driver::Process::Start(options);
        EXPECT_TRUE(first.ok()) << first.error();
        const auto code = first.WaitExit(10000);
        EXPECT_TRUE(code.has_value() && *code == 0) << "the first stage ends by itself with 0";

        // The copy's windows belong to another process.
        HWND question = driver::WaitMessageBox(kCaption, kBoxWaitMs);
        if (question) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(question, &pid);
            EXPECT_NE(pid, first.pid());
            m_job.reset(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
            m_jobPid = pid;
        }
        return question;
    }

    // Starts the uninstall and answers its question with Yes.
    void Confirm() {
        HWND question = StartUninstall();
        ASSERT_NE(question, nullptr);
        ASSERT_EQ(driver::MessageBoxText(question), kQuestion);
        ASSERT_TRUE(driver::AnswerMessageBox(question, IDYES));
        ASSERT_TRUE(driver::WaitGone(question, 5000));
    }

    // The next box of the job and its text; nullptr and "" after the time-out.
    HWND NextBox(std::string& text) {
        HWND box = driver::WaitMessageBox(kCaption, kBoxWaitMs, m_jobPid);
        text = box ? driver::MessageBoxText(box) : "";
        return box;
    }

    void Answer(HWND box) {
        ASSERT_TRUE(driver::AnswerMessageBox(box, IDOK));
        ASSERT_TRUE(driver::WaitGone(box, 5000));
    }

    // Answers every blocked-entry box through `handle` (which removes the cause or not) until
    // the success box comes; returns that box, or nullptr on an unexpected box.
    // A job that keeps asking after the cause is gone fails here rather than at the time-out.
    template <typename Handler>
    HWND AnswerBlockedUntilSuccess(Handler handle) {
        for (int answered = 0; answered < kMostBoxes; ++answered) {
            std::string text;
            HWND box = NextBox(text);
            if (!box) return nullptr;
            if (text == kSuccess) return box;
            if (!handle(text)) {
                ADD_FAILURE() << "unexpected box: " << text;
                return nullptr;
            }
            Answer(box);
        }
        ADD_FAILURE() << "still asking after " << kMostBoxes << " boxes";
        return nullptr;
    }

    // Presses OK on the success box, waits for the process to end with 0 and for the batch it
    // started to finish, which must have deleted the uninstaller copy by then. Waiting for the
    // batch also keeps its loop away from the copy the next case makes.
    void FinishJob(HWND success) {
        ASSERT_TRUE(driver::AnswerMessageBox(success, IDOK));
        ASSERT_EQ(::WaitForSingleObject(m_job.get(), 15000), WAIT_OBJECT_0);
        DWORD code = 1;
        ::GetExitCodeProcess(m_job.get(), &code);
        EXPECT_EQ(code, 0u);
        ASSERT_NE(LifetimeOf(m_job.get()).exited, 0u) << "the job's times cannot be read";
        // The batch may have finished already; then it is simply not found.
        const std::vector<Child> children = ChildrenOf(m_jobPid, m_job.get());
        for (const Child& child : children) {
            if (!child.process || !child.isChild) continue;
            EXPECT_EQ(Lower(child.image), "cmd.exe") << "the job starts nothing but the batch";
            EXPECT_EQ(::WaitForSingleObject(child.process.get(), 20000), WAIT_OBJECT_0)
                << "batch still running: " << child.image << " pid " << child.pid << "; processes naming job "
                << m_jobPid << " as parent:" << Describe(children);
        }
        EXPECT_FALSE(Exists(m_places.UninstallerCopy()));
    }

    std::vector<std::string> Trace() const {
        std::vector<std::string> lines;
        std::string text = ReadBytes(m_trace);
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    bool WaitTrace(const std::string& line, DWORD timeoutMs) const {
        for (DWORD waited = 0;; waited += 20) {
            if (Count(Trace(), line) > 0) return true;
            if (waited >= timeoutMs) return false;
            ::Sleep(20);
        }
    }

    // The trace lines strictly between the first `from` and the next `to`.
    std::vector<std::string> Between(const std::string& from, const std::string& to) const {
        const std::vector<std::string> lines = Trace();
        auto begin = std::find(lines.begin(), lines.end(), from);
        if (begin == lines.end()) return {"<no " + from + ">"};
        auto end = std::find(begin + 1, lines.end(), to);
        return std::vector<std::string>(begin + 1, end);
    }

    Places m_places;
    TempFolder m_temp;
    const std::string m_trace = m_temp / "trace.txt";
    std::vector<std::string> m_sentinels;
    driver::Handle m_job;
    DWORD m_jobPid = 0;
};

TEST_F(UninstallRun, TheCopyAsksAndNoRemovesNothing) {
    HWND question = StartUninstall();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(driver::MessageBoxText(question), kQuestion);
    // The question comes from the copy in the Program Files folder, a byte-for-byte copy of
    // the launcher.
    EXPECT_EQ(Lower(ImageOfWindow(question)), Lower(m_places.UninstallerCopy()));
    EXPECT_EQ(ReadBytes(m_places.UninstallerCopy()), ReadBytes(Launcher()));

    ASSERT_TRUE(driver::AnswerMessageBox(question, IDNO));
    ASSERT_EQ(::WaitForSingleObject(m_job.get(), 10000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(m_job.get(), &code);
    EXPECT_EQ(code, 0u);

    EXPECT_TRUE(Trace().empty()) << "no step has started";
    for (const char* file : {"rudedav-e\\rudedav-e.exe", "rudedav-e\\rudedav-e.x", "wejscie\\wejscie.exe",
                             "gry\\dzwieki\\efekt.exe", ".profil"})
        EXPECT_TRUE(Exists(Installed(file))) << file;
    EXPECT_TRUE(Exists(m_places.StartMenuFolder() + "\\Bazaro\\Uninstall.lnk"));
    EXPECT_TRUE(Exists(m_places.desktop + "\\Tarmelo Zabaweko.lnk"));
    EXPECT_TRUE(Exists(m_places.HistoryFolder() + "\\2024\\partia-2.his"));
    ExpectSentinelsIntact();
}

TEST_F(UninstallRun, YesRemovesTheProductInOrderAndTheBatchRemovesTheCopy) {
    ASSERT_NO_FATAL_FAILURE(Confirm());
    std::string text;
    HWND success = NextBox(text);
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(text, kSuccess);
    EXPECT_NE(driver::WaitWindow(kFinishing, 2000, m_jobPid), nullptr) << "the window's title at the end";
    EXPECT_FALSE(Exists(m_places.Batch())) << "the batch is written only after OK";
    ExpectProductGone();
    ExpectSentinelsIntact();

    // The steps in order, each with its trace lines, and the removals in between.
    const std::vector<std::string> trace = Trace();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace.front(), kStarting);
    EXPECT_EQ(trace[1], kDesktopStep);
    EXPECT_EQ(trace.back(), kFinishing);
    EXPECT_EQ(Between(kDesktopStep, kStartMenuStep), std::vector<std::string>{"LinkPath: " + m_places.desktop + "\\"});
    std::vector<std::string> startMenu = Between(kStartMenuStep, kProgramsStep);
    ASSERT_FALSE(startMenu.empty());
    EXPECT_EQ(startMenu.back(), "LinkPath: " + m_places.StartMenuFolder());
    startMenu.pop_back();
    ExpectDepthFirst(startMenu, {"Bazaro", "Bazaro\\Tarmelo Zabaweko Bazaro.lnk", "Bazaro\\Uninstall.lnk"},
                     "Start menu");
    EXPECT_EQ(Between(kProgramsStep, kHistoryStep),
              std::vector<std::string>{"basepath: " + m_places.ProductFolder() + "\\"});
    ExpectDepthFirst(Between(kHistoryStep, kDataStep), {"partia-1.his", "2024", "2024\\partia-2.his"}, "history");
    ExpectDepthFirst(Between(kDataStep, kFinishing), DataEntries(), "product folder");

    FinishJob(success);
    EXPECT_FALSE(Exists(m_places.Batch())) << "its last line deletes the batch itself";
    ExpectSentinelsIntact();
}

TEST_F(UninstallRun, RunningProgramHoldsTheJobUntilClosed) {
    for (const char* file : {"wejscie\\GAME.EXE", "wejscie\\a.exe.exe"}) WriteFile(Installed(file));
    driver::StartOptions options;
    options.commandLine = "\"" + Installed("wejscie\\wejscie.exe") + "\"";
    options.workingFolder = Installed("wejscie");
    options.environment = {{"STARTER_CLIENT_RECORD_DIR", m_temp / ""}};
    driver::Process client = driver::Process::Start(options);
    ASSERT_TRUE(client.ok());
    for (int i = 0; i < 250 && !Exists(m_temp / "wejscie-run.txt"); ++i) ::Sleep(20);

    ASSERT_NO_FATAL_FAILURE(Confirm());
    // Asked again after every OK for as long as the program runs.
    for (int round = 1; round <= 2; ++round) {
        std::string text;
        HWND box = NextBox(text);
        ASSERT_NE(box, nullptr) << round;
        ASSERT_EQ(text, kProgramsRunning) << round;
        for (const char* file : {"wejscie\\wejscie.exe", "wejscie\\GAME.EXE", "wejscie\\a.exe.exe", "gry\\plansza.dat"})
            EXPECT_TRUE(Exists(Installed(file))) << file << " in round " << round;
        if (round == 2) client.Kill();
        Answer(box);
    }

    // Between the passes: every program is gone, the upper-case and doubled names are not.
    ASSERT_TRUE(WaitTrace(kHistoryStep, kBoxWaitMs));
    for (const char* file : {"wejscie\\wejscie.exe", "gry\\dzwieki\\efekt.exe", "rudedav-e\\rudedav-e.exe"})
        EXPECT_FALSE(Exists(Installed(file))) << file;
    for (const char* file : {"wejscie\\GAME.EXE", "wejscie\\a.exe.exe", "gry\\plansza.dat"})
        EXPECT_TRUE(Exists(Installed(file))) << file;

    std::string text;
    HWND success = NextBox(text);
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(text, kSuccess);
    const std::vector<std::string> trace = Trace();
    EXPECT_EQ(Count(trace, kProgramsStep), 1u) << "no title between the attempts";
    EXPECT_EQ(Between(kProgramsStep, kHistoryStep),
              std::vector<std::string>{"basepath: " + m_places.ProductFolder() + "\\"});
    const std::vector<std::string> data = Between(kDataStep, kFinishing);
    EXPECT_EQ(Count(data, Title("GAME.EXE")), 1u);
    EXPECT_EQ(Count(data, Title("a.exe.exe")), 1u);
    ExpectProductGone();
    ExpectSentinelsIntact();
    FinishJob(success);
}

TEST_F(UninstallRun, DotFoldersBlockTheirParentsUntilTheUserRemovesThem) {
    WriteFile(Installed("gry\\.keep\\inner.exe"));
    WriteFile(Installed("gry\\.ukryty"));
    // Directly in the product folder, it blocks the removal of that folder itself.
    WriteFile(m_places.ProductFolder() + "\\.pamiec\\stan.dat");
    ASSERT_NO_FATAL_FAILURE(Confirm());

    const std::string parentBlocked = kFolderBlocked + Installed("gry") + kBlockedTail;
    const std::string productBlocked = kFolderBlocked + m_places.ProductFolder() + "\\" + kBlockedTail;
    int askedParent = 0, askedProduct = 0;
    HWND success = AnswerBlockedUntilSuccess([&](const std::string& text) {
        if (text == parentBlocked) {
            EXPECT_TRUE(Exists(Installed("gry\\.keep\\inner.exe"))) << "never entered, not even by the programs pass";
            EXPECT_FALSE(Exists(Installed("gry\\.ukryty"))) << "a dot-file goes like any other";
            if (++askedParent == 2) RemoveAll(Installed("gry\\.keep"));
            return true;
        }
        if (text == productBlocked) {
            EXPECT_EQ(askedParent, 2) << "the product folder comes last";
            EXPECT_FALSE(Exists(m_places.InstallRoot()));
            // The user gives up on finding the cause and deletes the whole folder himself.
            if (++askedProduct == 2) RemoveAll(m_places.ProductFolder());
            return true;
        }
        return false;
    });
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(askedParent, 2);
    EXPECT_EQ(askedProduct, 2);
    const std::vector<std::string> data = Between(kDataStep, kFinishing);
    EXPECT_EQ(Count(data, Title("gry")), 3u) << "announced once per attempt";
    EXPECT_EQ(Count(data, Title(".keep")), 0u);
    EXPECT_EQ(Count(data, Title("inner.exe")), 0u);
    EXPECT_EQ(Count(data, Title(".ukryty")), 1u);
    ExpectProductGone();
    ExpectSentinelsIntact();
    FinishJob(success);
}

// Windows refuses to delete a read-only entry: without clearing the attribute the data pass would
// ask about it after every OK, the executables pass would take a read-only program for a running
// one, and a plain del in the batch would loop for ever on the copy of a read-only launcher.
TEST_F(UninstallRun, ReadOnlyEntriesGoWithoutAsking) {
    const std::string data = Installed("gry\\tylko-do-odczytu.dat");
    WriteFile(data);
    for (const std::string& path : {Launcher(), data, Installed("gry\\dzwieki\\efekt.exe")})
        ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
    ASSERT_NO_FATAL_FAILURE(Confirm());
    // The copy takes the launcher's attributes: the batch meets a read-only file.
    const DWORD copy = ::GetFileAttributesA(m_places.UninstallerCopy().c_str());
    ASSERT_NE(copy, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(copy & FILE_ATTRIBUTE_READONLY, 0u);

    std::string text;
    HWND success = NextBox(text);
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(text, kSuccess) << "asked instead of removing";
    ExpectProductGone();
    ExpectSentinelsIntact();
    FinishJob(success);
}

TEST_F(UninstallRun, LockedFilesAreRetriedAfterOkAndTheBatchIsExact) {
    // One the user unlocks after a second message, one he deletes himself.
    const std::string unlocked = Installed("gry\\zablokowany.dat"), deleted = Installed("gry\\skasuje-sam.dat");
    std::map<std::string, driver::Handle> held;
    for (const std::string& path : {unlocked, deleted}) {
        WriteFile(path);
        held[path].reset(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held[path]) << path;
    }
    ASSERT_NO_FATAL_FAILURE(Confirm());

    std::map<std::string, int> asked;
    HWND success = AnswerBlockedUntilSuccess([&](const std::string& text) {
        for (const std::string& path : {unlocked, deleted}) {
            if (text != kFileBlocked + path + kBlockedTail) continue;
            ++asked[path];
            if (path == deleted && asked[path] == 1) {
                held[path].reset();
                EXPECT_TRUE(::DeleteFileA(path.c_str()));
            } else if (path == unlocked && asked[path] == 2) {
                held[path].reset();
            }
            return true;
        }
        return false;
    });
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(asked[unlocked], 2);
    EXPECT_EQ(asked[deleted], 1);
    const std::vector<std::string> data = Between(kDataStep, kFinishing);
    EXPECT_EQ(Count(data, Title("zablokowany.dat")), 3u);
    EXPECT_EQ(Count(data, Title("skasuje-sam.dat")), 2u);
    ExpectProductGone();

    // Held open without delete sharing, the batch survives its own last line and can be read.
    driver::Handle batch(::CreateFileA(m_places.Batch().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(batch);
    FinishJob(success);
    const std::string p = m_places.programFiles;
    const std::string expected = ":label1\r\n"
                                 "\tdel /f \"" + p + "\\tarmelodeinstaler.exe\"\r\n"
                                 "\tif exist \"" + p + "\\tarmelodeinstaler.exe\" goto label1\r\n"
                                 "del /f \"" + p + "\\tarmelouninstall_aux.bat\"\r\n";
    ASSERT_NE(p.find(' '), std::string::npos) << "the folder name must hold a blank";
    std::string bytes(4096, '\0');
    DWORD read = 0;
    ASSERT_TRUE(::ReadFile(batch.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr));
    bytes.resize(read);
    EXPECT_EQ(bytes, expected);
}

TEST_F(UninstallRun, FolderLinksUnderTheProductNeverReachTheirTargets) {
    // One link to a folder with a program and data, one to an empty folder: the kind Wine's
    // RemoveDirectoryA deletes as a whole when asked to remove the link.
    const std::string fullTarget = m_places.programFiles + "\\cel-pelny", emptyTarget = m_places.desktop + "\\cel-pusty";
    WriteFile(fullTarget + "\\straznik.exe", "straznik");
    WriteFile(fullTarget + "\\dane.txt", "dane");
    MakeFolder(emptyTarget);
    const std::string toFull = Installed("gry\\do-programow"), toEmpty = Installed("do-pulpitu");
    ASSERT_TRUE(MakeFolderLink(toFull, fullTarget));
    ASSERT_TRUE(MakeFolderLink(toEmpty, emptyTarget));
    ASSERT_NO_FATAL_FAILURE(Confirm());

    // Where a link cannot be removed safely (Wine), the job insists like for any blocked folder
    // and the user removes the link.
    std::map<std::string, int> asked;
    HWND success = AnswerBlockedUntilSuccess([&](const std::string& text) {
        for (const std::string& link : {toFull, toEmpty}) {
            if (text != kFolderBlocked + link + kBlockedTail) continue;
            ++asked[link];
            EXPECT_TRUE(Exists(emptyTarget));
            EXPECT_EQ(ReadBytes(fullTarget + "\\straznik.exe"), "straznik");
            EXPECT_TRUE(RemoveFolderLink(link));
            return true;
        }
        return false;
    });
    ASSERT_NE(success, nullptr);
    for (const std::string& link : {toFull, toEmpty}) EXPECT_EQ(asked[link], UnderWine() ? 1 : 0) << link;
    EXPECT_TRUE(Exists(emptyTarget));
    EXPECT_EQ(ReadBytes(fullTarget + "\\straznik.exe"), "straznik");
    EXPECT_EQ(ReadBytes(fullTarget + "\\dane.txt"), "dane");
    ExpectProductGone();
    ExpectSentinelsIntact();
    FinishJob(success);
}

TEST_F(UninstallRun, HistoryAndStartMenuFoldersThatAreLinksGoAsLinks) {
    // The user may write to both places, so either may point anywhere, at files the elevated
    // uninstall must not touch.
    const std::string historyTarget = m_places.documents + "\\cel-historii", menuTarget = m_temp / "cel-menu";
    RemoveAll(m_places.HistoryFolder());
    RemoveAll(m_places.StartMenuFolder());
    WriteFile(historyTarget + "\\cenne.txt", "cenne");
    WriteFile(historyTarget + "\\gra.exe", "gra");
    WriteFile(menuTarget + "\\Bazaro\\Uninstall.lnk", "skrot");
    ASSERT_TRUE(MakeFolderLink(m_places.HistoryFolder(), historyTarget));
    ASSERT_TRUE(MakeFolderLink(m_places.StartMenuFolder(), menuTarget));
    ASSERT_NO_FATAL_FAILURE(Confirm());

    // Nothing blocks: the link roots are tried once, as the folders would be.
    HWND success = AnswerBlockedUntilSuccess([](const std::string&) { return false; });
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(ReadBytes(historyTarget + "\\cenne.txt"), "cenne");
    EXPECT_EQ(ReadBytes(historyTarget + "\\gra.exe"), "gra");
    EXPECT_EQ(ReadBytes(menuTarget + "\\Bazaro\\Uninstall.lnk"), "skrot");
    // Wine cannot open a handle on a link itself, so there the links stay; elsewhere they go.
    EXPECT_EQ(Exists(m_places.HistoryFolder()), UnderWine());
    EXPECT_EQ(Exists(m_places.StartMenuFolder()), UnderWine());
    EXPECT_FALSE(Exists(m_places.ProductFolder()));
    ExpectSentinelsIntact();
    FinishJob(success);
    RemoveFolderLink(m_places.HistoryFolder());
    RemoveFolderLink(m_places.StartMenuFolder());
    RemoveAll(historyTarget);
}

}  // namespace
