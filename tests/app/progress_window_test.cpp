// The real progress window, driven by a scripted job, read back from the X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "app/progress_view.h"
#include "product/constants.h"
#include "report/report_messages.h"
#include "tests/app/harness.h"
#include "tests/support/log_pixels.h"

using namespace harness;

namespace {

constexpr COLORREF kOrange = RGB(253, 173, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The scripted program installed as the launcher "rudedav-e.exe" in <temp>\rudedav-e\, run there.
class ProgressWindow : public ::testing::Test {
protected:
    void SetUp() override {
        m_launcherFolder = m_temp / "rudedav-e";
        ::CreateDirectoryA(m_launcherFolder.c_str(), nullptr);
        ASSERT_TRUE(CopyProgram(ScriptedExe(), m_launcherFolder + "\\rudedav-e.exe"));
    }
    void TearDown() override { driver::KillAll("wejscie.exe"); }

    // Starts the program with the script and waits for its window.
    HWND Start(const std::string& script, bool waitForWindow = true) {
        WriteBytes(m_temp / "script.txt", script);
        driver::StartOptions options;
        options.commandLine = "\"" + m_launcherFolder + "\\rudedav-e.exe\"";
        options.workingFolder = m_launcherFolder;
        options.environment = {{"STARTER_TEST_SCRIPT", m_temp / "script.txt"},
                               {"STARTER_TEST_RESULTS", m_temp / "results.txt"},
                               {"STARTER_TRACE_FILE", m_temp / "trace.txt"},
                               {"STARTER_CLIENT_RECORD_DIR", m_temp.Path()},
                               {"STARTER_TEST_PIXEL_FLAGS", "0x25"}};
        m_process = driver::Process::Start(options);
        EXPECT_TRUE(m_process.ok());
        return waitForWindow ? driver::WaitWindowPrefix(kProgressTitle, 30000, m_process.pid()) : nullptr;
    }

    std::vector<std::string> Results() const { return ReadLines(m_temp / "results.txt"); }

    // The painted bar's rectangle in client coordinates of the window.
    static BarRect Inner(HWND window) {
        RECT control{};
        ::GetWindowRect(::GetDlgItem(window, 1000), &control);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&control), 2);
        return BarInnerRect({control.left, control.top, control.right, control.bottom});
    }

    TempFolder m_temp;
    std::string m_launcherFolder;
    driver::Process m_process;
};

bool Inside(const BarRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Every pixel outside the bar equals the reference picture; inside it, orange up to the split and
// black after it.
void ExpectBar(const driver::Image& image, const driver::Image& reference, const BarRect& inner, int split) {
    ASSERT_FALSE(image.empty());
    ASSERT_EQ(image.width(), reference.width());
    ASSERT_EQ(image.height(), reference.height());
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const COLORREF expected =
                Inside(inner, x, y) ? (x < split ? kOrange : kBlack) : reference.Pixel(x, y);
            if (image.Pixel(x, y) != expected && ++wrong <= 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << image.Pixel(x, y)
                              << " expected " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace

TEST_F(ProgressWindow, TitlesAndBarFollowTheReports) {
    Gate g1("starter-test-g1"), g2("starter-test-g2"), g3("starter-test-g3");
    HWND window = Start(
        "status otwieranie x\nwait starter-test-g1\n"
        "progress a.dat 4096 2048\nwait starter-test-g2\n"
        "progress a.dat 4096 1023\nwait starter-test-g3\n"
        "progress empty.dat 0 0\n"
        "ena 0 5\nfiledone a.dat 0\nupdateerror -3\n");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(driver::WaitWindow("Instalator Tarmelo Zabaweko [otwieranie x]", 5000, m_process.pid()), nullptr);

    // Before any progress the bar is all black over the stretched banner.
    const BarRect inner = Inner(window);
    ASSERT_GT(inner.right - inner.left, 100);
    const driver::Image before = driver::CaptureClient(window);
    ASSERT_FALSE(before.empty());
    for (int x = inner.left; x < inner.right; ++x) ASSERT_EQ(before.Pixel(x, inner.top), kBlack) << x;

    g1.Open();
    ASSERT_NE(driver::WaitWindow("Instalator Tarmelo Zabaweko [a.dat          2 KB]", 5000, m_process.pid()), nullptr);
    const int half = inner.left + (inner.right - inner.left) * 2048 / 4096;
    ExpectBar(driver::CaptureClient(window), before, inner, half);

    g2.Open();
    ASSERT_NE(driver::WaitWindow("Instalator Tarmelo Zabaweko [a.dat          0 KB]", 5000, m_process.pid()), nullptr);
    ExpectBar(driver::CaptureClient(window), before, inner, inner.left + (inner.right - inner.left) * 1023 / 4096);

    // A report of an empty item: empty bar, no crash, and the ignored reports change nothing.
    g3.Open();
    ASSERT_NE(driver::WaitWindow("Instalator Tarmelo Zabaweko [empty.dat          0 KB]", 5000, m_process.pid()),
              nullptr);
    for (int i = 0; i < 100 && (Results().empty() || Results().back() != "end"); ++i) ::Sleep(50);
    ExpectBar(driver::CaptureClient(window), before, inner, inner.left);
    EXPECT_EQ(driver::WindowTitle(window), "Instalator Tarmelo Zabaweko [empty.dat          0 KB]");

    const std::vector<std::string> expected = {"mode 1",     "status 1", "progress 1", "progress 1", "progress 1",
                                               "ena 1",      "filedone 1", "updateerror 1", "end"};
    EXPECT_EQ(Results(), expected);

    // Reports the window does not act on get the default processing's 0.
    EXPECT_EQ(::SendMessageA(window, WM_STARTER_ENA, 0, 5), 0);
    EXPECT_EQ(::SendMessageA(window, WM_STARTER_UPDATE_ERROR, 1, static_cast<LPARAM>(-3)), 0);

    // Enter closes at once, without a question.
    ASSERT_TRUE(driver::PressRealKey(window, driver::Key::Enter));
    EXPECT_TRUE(m_process.WaitExit(5000).has_value());
}

TEST_F(ProgressWindow, CloseRequestsAskFirst) {
    Gate g1("starter-test-ask");
    HWND window = Start("status krok 1\nwait starter-test-ask\nstatus krok 2\n");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(driver::WaitWindow("Instalator Tarmelo Zabaweko [krok 1]", 5000, m_process.pid()), nullptr);

    // Esc: the question, in a box captioned with the program's name; No keeps everything running.
    ASSERT_TRUE(driver::PressRealKey(window, driver::Key::Escape));
    HWND box = driver::WaitMessageBox("rudedav-e", 5000, m_process.pid());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(driver::MessageBoxText(box), "Czy na pewno chcesz przerwać działanie programu?");
    ASSERT_TRUE(driver::AnswerMessageBox(box, IDNO));
    ASSERT_TRUE(driver::WaitGone(box, 5000));
    g1.Open();
    EXPECT_NE(driver::WaitWindow("Instalator Tarmelo Zabaweko [krok 2]", 5000, m_process.pid()), nullptr);
    EXPECT_FALSE(m_process.WaitExit(200).has_value());

    // The close box asks the same; Yes ends the program.
    ASSERT_TRUE(driver::PostClose(window));
    box = driver::WaitMessageBox("rudedav-e", 5000, m_process.pid());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(driver::MessageBoxText(box), "Czy na pewno chcesz przerwać działanie programu?");
    ASSERT_TRUE(driver::AnswerMessageBox(box, IDYES));
    EXPECT_TRUE(m_process.WaitExit(5000).has_value());
}

TEST_F(ProgressWindow, LaunchStartsTheClientAndClosesWithoutQuestion) {
    const std::string clientFolder = m_temp / "wejscie";
    ::CreateDirectoryA(clientFolder.c_str(), nullptr);
    const std::string client = clientFolder + "\\wejscie.exe";
    ASSERT_TRUE(CopyProgram(SampleClientExe(), client));

    // The window may be gone before anybody sees it: the launch closes it at once.
    Start("status gotowe\nlaunch " + client + "|" + clientFolder + "\\\n", false);
    EXPECT_TRUE(m_process.WaitExit(10000).has_value());

    for (int i = 0; i < 200 && !Exists(m_temp / "wejscie-run.txt"); ++i) ::Sleep(50);
    const ClientRecord record = ReadClientRecord(m_temp / "wejscie-run.txt");
    EXPECT_EQ(record.args, std::string("/starter:rudedav-e /service_nln:TarmeloZabaweko#Bazaro /web:") +
                               STARTER_PORTAL_URL + " /lang:pl");
    EXPECT_EQ(record.cwd, clientFolder);

    const std::vector<std::string> trace = ReadLines(m_temp / "trace.txt");
    EXPECT_NE(std::find(trace.begin(), trace.end(), "Odpalam: " + client), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "gotowe"), trace.end());
}

TEST_F(ProgressWindow, BurstOfReportsEndsOnTheLastOne) {
    // A fast download: hundreds of reports in a row. Whatever the window skips on the way, it
    // must end showing the last report, in the title and in the bar.
    std::string script = "status otwieranie big.dat\n";
    const unsigned total = 300 * 10240;
    for (unsigned done = 0; done <= total; done += 10240) {
        script += "progress big.dat " + std::to_string(total) + " " + std::to_string(done) + "\n";
    }
    script += "wait starter-test-never\n";
    HWND window = Start(script);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(driver::WaitWindow("Instalator Tarmelo Zabaweko [big.dat       3000 KB]", 10000, m_process.pid()), nullptr)
        << driver::WindowTitle(window);
    for (int i = 0; i < 100 && (Results().empty() || Results().size() < 303); ++i) ::Sleep(50);
    const driver::Image image = driver::CaptureClient(window);
    const BarRect inner = Inner(window);
    for (int x = inner.left; x < inner.right; ++x) ASSERT_EQ(image.Pixel(x, inner.top), kOrange) << x;
}

// An item of 3 GiB: the bar fills by the same fraction as a small one (its range does not fit the
// control's signed value as it is).
TEST_F(ProgressWindow, BarOfAnItemOver2GiB) {
    Gate g1("starter-test-big1"), g2("starter-test-big2");
    HWND window = Start("status otwieranie big.iso\nwait starter-test-big1\n"
                        "progress big.iso 3221225472 1073741824\nwait starter-test-big2\n"
                        "progress big.iso 3221225472 3221225472\nwait starter-test-never\n");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(driver::WaitWindow("Instalator Tarmelo Zabaweko [otwieranie big.iso]", 5000, m_process.pid()), nullptr);
    const BarRect inner = Inner(window);
    const driver::Image before = driver::CaptureClient(window);

    g1.Open();
    ASSERT_NE(driver::WaitWindow("Instalator Tarmelo Zabaweko [big.iso    1048576 KB]", 5000, m_process.pid()), nullptr);
    ExpectBar(driver::CaptureClient(window), before, inner, inner.left + (inner.right - inner.left) / 3);

    g2.Open();
    ASSERT_NE(driver::WaitWindow("Instalator Tarmelo Zabaweko [big.iso    3145728 KB]", 5000, m_process.pid()), nullptr);
    ExpectBar(driver::CaptureClient(window), before, inner, inner.right);
}

namespace {

// The bounding box of the bar's own colours (orange and black) inside the bar control, in the
// pixels of the banner (400 × 120), into which the whole client area is stretched.
struct BannerBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool found = false;
};
BannerBox PaintedBar(HWND window) {
    RECT control{}, client{};
    ::GetWindowRect(::GetDlgItem(window, 1000), &control);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&control), 2);
    ::GetClientRect(window, &client);
    const driver::Image image = driver::CaptureClient(window);
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = control.top; y < control.bottom; ++y) {
        for (int x = control.left; x < control.right; ++x) {
            const COLORREF pixel = image.Pixel(x, y);
            if (pixel != kOrange && pixel != kBlack) continue;
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
        }
    }
    BannerBox box;
    if (left > right) return box;
    const double sx = 400.0 / client.right, sy = 120.0 / client.bottom;
    box = {left * sx, top * sy, right * sx, bottom * sy, true};
    return box;
}

}  // namespace

// At a higher density the window grows with its font; the painted bar must grow with it and stay
// in the well the banner draws for it, as at 96 DPI. 200 % (192 DPI): at 150 % Wine's dialog
// font makes the bar control only 17 pixels tall, where insets left at their 96-DPI size miss by
// a single pixel; at 200 % they put the bar 2.4 banner pixels out of its well.
TEST_F(ProgressWindow, BarKeepsItsPlaceInTheBannerAt200Percent) {
    const std::string script = "progress a.dat 4096 2048\nwait starter-test-dpi\n";
    const char* const title = "Instalator Tarmelo Zabaweko [a.dat          2 KB]";
    BannerBox at96;
    {
        Gate gate("starter-test-dpi");
        HWND window = Start(script);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(driver::WaitWindow(title, 5000, m_process.pid()), nullptr);
        at96 = PaintedBar(window);
        ASSERT_TRUE(at96.found);
        m_process.Kill();
    }

    Gate gate("starter-test-dpi");
    test_files::ScopedLogPixels density(192);
    ASSERT_TRUE(density.ok());
    HWND window = Start(script);
    density.Restore();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(driver::WaitWindow(title, 5000, m_process.pid()), nullptr);
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_GT(client.right, 400 * 7 / 4) << "the window did not grow: the density did not take";
    const BannerBox now = PaintedBar(window);
    ASSERT_TRUE(now.found);
    EXPECT_NEAR(now.left, at96.left, 1.25);
    EXPECT_NEAR(now.top, at96.top, 1.25);
    EXPECT_NEAR(now.right, at96.right, 1.25);
    EXPECT_NEAR(now.bottom, at96.bottom, 1.25);
}

TEST_F(ProgressWindow, BurstOfTitlesEndsOnTheLastReport) {
    // The uninstall sends a title per entry, thousands a second; the window shows them no faster
    // than it can paint but always ends on the last report, whichever kind it was.
    const struct {
        const char* what;
        std::string tail;  // after the burst of titles
        const char* shown;
    } cases[] = {
        {"a title last", "title Usuwanie ostatni.dat\n", "Usuwanie ostatni.dat"},
        {"a progress report after the titles", "progress p.dat 4096 4096\n",
         "Instalator Tarmelo Zabaweko [p.dat          4 KB]"},
        {"a title after a progress report", "progress p.dat 4096 4096\ntitle Usuwanie koniec.dat\n",
         "Usuwanie koniec.dat"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Held until the window is found under its own title.
        const std::string gate = "starter-test-titles-" + std::to_string(++round);
        Gate go(gate.c_str());
        std::string script = "wait " + gate + "\n";
        for (int i = 0; i < 2000; ++i) script += "title Usuwanie plik" + std::to_string(i) + ".dat\n";
        script += c.tail + "wait starter-test-never\n";
        HWND window = Start(script);
        ASSERT_NE(window, nullptr);
        go.Open();
        EXPECT_NE(driver::WaitWindow(c.shown, 10000, m_process.pid()), nullptr) << driver::WindowTitle(window);
        // Still so once the job has nothing more to send.
        ::Sleep(200);
        EXPECT_EQ(driver::WindowTitle(window), c.shown);
        m_process.Kill();
    }
}
