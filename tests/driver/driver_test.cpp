// The window driver against real windows: the demonstration game client in its own process,
// message boxes and a small control window on threads of this process, and windriver.exe.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/driver/driver.h"
#include "tools/sample_client/sample_client.h"

namespace {

using ::testing::HasSubstr;

// Window waits allow 30 s and exit waits 5 s; each wait returns as soon as its condition holds, so
// these bounds matter only when a test fails.
const DWORD kWindowTimeoutMs = 30000;
const DWORD kExitTimeoutMs = 5000;
const COLORREF kClientBackground =
    RGB(kSampleClientBackgroundRed, kSampleClientBackgroundGreen, kSampleClientBackgroundBlue);

// Both executable paths go through UnixToWinePath, which rewrites a Unix path to the Z: drive and
// returns any other text unchanged.
std::string SampleClientPath() { return driver::UnixToWinePath(SAMPLE_CLIENT_EXE); }
std::string WindriverPath() { return driver::UnixToWinePath(WINDRIVER_EXE); }

// An empty folder below the temporary folder, removed with the files put in it.
class TempFolder {
 public:
  TempFolder() {
    // The serial keeps apart two folders made by one process in the same tick, and the process id
    // and tick count keep runs apart: the third folder of process 40 at tick 1000 ends
    // "driver_test-40-1000-3".
    static int serial = 0;
    char temp[MAX_PATH] = {};
    // GetTempPathA reports the folder with a trailing backslash, so the name is appended without a
    // separator.
    GetTempPathA(MAX_PATH, temp);
    m_path = std::string(temp) + "driver_test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(GetTickCount()) + "-" + std::to_string(++serial);
    CreateDirectoryA(m_path.c_str(), nullptr);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Deletes only the plain files directly inside, then the folder; a subfolder left in it keeps
  // RemoveDirectoryA from removing the folder.
  ~TempFolder() {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((m_path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
          DeleteFileA((m_path + "\\" + found.cFileName).c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(m_path.c_str());
  }

  // Without a trailing separator, as GetCurrentDirectoryA reports a folder.
  const std::string& path() const { return m_path; }
  // Joins with a backslash, because path() has no trailing separator.
  std::string File(const std::string& name) const { return m_path + "\\" + name; }

 private:
  std::string m_path;
};

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Binary mode keeps the bytes as written; a file that cannot be opened yields an empty string, so
// a missing record reads as a map whose lookups all give empty text.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The "name=value" lines of the client's record.
std::map<std::string, std::string> ReadRecord(const std::string& path) {
  std::map<std::string, std::string> values;
  std::istringstream lines(ReadWholeFile(path));
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first "=", so a value may itself hold "=": "a=b=c" gives name "a", value
    // "b=c". A line without "=" is skipped and a repeated name keeps its last value.
    size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

// What ClientGuard found: whether the named semaphore existed and whether its single count was
// taken.
struct GuardState {
  bool exists;
  bool held;  // no count left to take: a wait on it times out
};

// Looks at the client guard from outside, as the starter does.
GuardState ClientGuard() {
  // Cleared so that the check below sees only what this CreateSemaphoreA call reports.
  SetLastError(0);
  // With initial and maximum count 1, opening an existing guard leaves its count as found; when
  // none existed this creates one with the count free, and the Handle closes it on return so the
  // probe leaves no guard behind.
  driver::Handle guard(CreateSemaphoreA(nullptr, 1, 1, "semafor_wejscie"));
  const bool exists = GetLastError() == ERROR_ALREADY_EXISTS;
  // A zero-time wait takes the count if it is free; a time-out means another holder has it.
  const bool held = guard && WaitForSingleObject(guard.get(), 0) == WAIT_TIMEOUT;
  // A count taken by the probe is given back at once, so looking never holds the guard.
  if (guard && !held) ReleaseSemaphore(guard.get(), 1, nullptr);
  return {exists, held};
}

// The command line is the quoted client path, one blank, then the arguments verbatim; the record
// checks compare against exactly this form. No output file is set, so the child's output is not
// redirected.
driver::Process StartClient(const std::string& arguments, const std::string& folder,
                            std::vector<std::pair<std::string, std::string>> environment = {}) {
  std::string commandLine = "\"" + SampleClientPath() + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  return driver::Process::Start({commandLine, folder, std::move(environment), ""});
}

// ---- The demonstration client ---------------------------------------------------------------

TEST(WindriverClient, HoldsGuardAndRecordsArgumentsAndFolderUntilClosed) {
  TempFolder work;
  // A guard already present would make the existence and hold checks below prove nothing about
  // this client.
  ASSERT_FALSE(ClientGuard().exists) << "a client from elsewhere is still running";

  driver::Process client = StartClient("/a b /c", work.path());
  ASSERT_TRUE(client.ok()) << "CreateProcess error " << client.error();
  HWND window = driver::WaitWindow(kSampleClientTitle, kWindowTimeoutMs, client.pid());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(driver::WindowTitle(window), kSampleClientTitle);
  // Filtered by this test's own process id, the client's window must not be found, though its
  // title matches.
  EXPECT_EQ(driver::WaitWindow(kSampleClientTitle, 0, GetCurrentProcessId()), nullptr)
      << "the process filter let another process's window through";

  // While the client's window is up, the guard must exist and its one count must be taken.
  GuardState running = ClientGuard();
  EXPECT_TRUE(running.exists);
  EXPECT_TRUE(running.held);

  auto record = ReadRecord(work.File(kSampleClientRecordFile));
  EXPECT_EQ(record["cmdline"], "\"" + SampleClientPath() + "\" /a b /c");
  EXPECT_EQ(record["args"], "/a b /c");
  EXPECT_EQ(record["cwd"], work.path());

  std::string shown = driver::ControlText(window, kSampleClientTextId);
  EXPECT_THAT(shown, HasSubstr("/a b /c"));
  EXPECT_THAT(shown, HasSubstr(work.path()));

  ASSERT_TRUE(driver::PostClose(window));
  EXPECT_TRUE(driver::WaitGone(window, kExitTimeoutMs));
  EXPECT_EQ(client.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
  EXPECT_FALSE(ClientGuard().exists);
}

TEST(WindriverClient, RecordsIntoNamedFolderKeepsArgumentsVerbatimAndClosesItself) {
  TempFolder work;
  TempFolder records;
  const std::string arguments = "/starter:rudedav-e  \"/web:http://x.test/a b#c\" /lang:pl ";
  // Both variables are set in the child only: one sends the record to another folder, the other
  // makes the client close itself, so nothing posts a close below.
  driver::Process client = StartClient(arguments, work.path(),
                                       {{kSampleClientRecordDirVariable, records.path()},
                                        {kSampleClientExitAfterVariable, "400"}});
  ASSERT_TRUE(client.ok()) << "CreateProcess error " << client.error();
  HWND window = driver::WaitWindow(kSampleClientTitle, kWindowTimeoutMs, client.pid());
  ASSERT_NE(window, nullptr) << "the client closed before its window was seen";

  // Nothing closes the client here: it has to go by itself.
  EXPECT_TRUE(driver::WaitGone(window, kExitTimeoutMs));
  EXPECT_EQ(client.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));

  // With the record folder set, no record may appear in the working folder, though cwd still names
  // it.
  EXPECT_FALSE(FileExists(work.File(kSampleClientRecordFile)));
  auto record = ReadRecord(records.File(kSampleClientRecordFile));
  EXPECT_EQ(record["args"], arguments);
  EXPECT_EQ(record["cwd"], work.path());
}

TEST(WindriverClient, CaptureShowsTheBackgroundAndTheTextTheClientPaints) {
  TempFolder work;
  driver::Process client = StartClient("", work.path());
  ASSERT_TRUE(client.ok());
  HWND window = driver::WaitWindow(kSampleClientTitle, kWindowTimeoutMs, client.pid());
  ASSERT_NE(window, nullptr);

  driver::Image image = driver::CaptureClient(window);
  ASSERT_FALSE(image.empty());
  RECT clientRect;
  GetClientRect(window, &clientRect);
  // GetClientRect starts at 0,0, so its right and bottom are the width and height.
  EXPECT_EQ(image.width(), clientRect.right);
  EXPECT_EQ(image.height(), clientRect.bottom);

  const int w = image.width();
  const int h = image.height();
  // Points one pixel in from each corner must show the background: for w=400, h=300 they are
  // (1,1), (398,1), (1,298) and (398,298).
  for (POINT p : {POINT{1, 1}, POINT{w - 2, 1}, POINT{1, h - 2}, POINT{w - 2, h - 2}}) {
    EXPECT_EQ(image.Pixel(p.x, p.y), kClientBackground) << "at " << p.x << "," << p.y;
  }
  // Column w and row -1 lie just outside the picture, where Pixel returns CLR_INVALID.
  EXPECT_EQ(image.Pixel(w, 0), CLR_INVALID);
  EXPECT_EQ(image.Pixel(0, -1), CLR_INVALID);

  // The client writes its white text at the top: finding it there proves the copy holds this
  // window's drawing, the right way up.
  int textTop = h;
  // Starting textTop at h and textBottom at -1 leaves textTop above textBottom when no white pixel
  // exists, which the assertion below catches.
  int textBottom = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (image.Pixel(x, y) != RGB(255, 255, 255)) continue;
      textTop = std::min(textTop, y);
      textBottom = std::max(textBottom, y);
    }
  }
  ASSERT_LE(textTop, textBottom) << "no white text in the picture";
  EXPECT_GE(textTop, 10) << "text above the client's margin";
  EXPECT_LT(textBottom, h / 2) << "the picture is upside down";

  RECT onScreen = driver::ClientRectOnScreen(window);
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(onScreen.right - onScreen.left, w);
  EXPECT_EQ(onScreen.bottom - onScreen.top, h);
  EXPECT_GE(onScreen.left, frame.left);
  EXPECT_GT(onScreen.top, frame.top) << "the caption lies above the client area";
  EXPECT_LE(onScreen.right, frame.right);
  EXPECT_LE(onScreen.bottom, frame.bottom);

  // The saved file: a 24-bit BMP holding the same picture.
  const std::string bmp = work.File("client.bmp");
  ASSERT_TRUE(image.SaveBmp(bmp));
  std::string file = ReadWholeFile(bmp);
  // A file shorter than both headers would make the memcpy calls below read past the data, so this
  // is asserted first.
  ASSERT_GE(file.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
  BITMAPFILEHEADER header;
  BITMAPINFOHEADER info;
  std::memcpy(&header, file.data(), sizeof header);
  std::memcpy(&info, file.data() + sizeof header, sizeof info);
  // Each BMP row is padded to a multiple of 4 bytes: for w=301, 903 bytes round up to 904.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  // 0x4D42 is "BM" read as a little-endian WORD.
  EXPECT_EQ(header.bfType, 0x4D42);
  EXPECT_EQ(header.bfSize, file.size());
  // The file must be the pixel offset plus exactly h padded rows, so every byte read below lies
  // inside the string.
  ASSERT_EQ(file.size(), header.bfOffBits + stride * h);
  EXPECT_EQ(info.biWidth, w);
  EXPECT_EQ(info.biHeight, h);
  EXPECT_EQ(info.biBitCount, 24);
  // Rows are stored bottom-up, pixels blue-green-red.
  int mismatches = 0;
  for (int y = 0; y < h; ++y) {
    // Picture row y is stored h-1-y rows after the pixel data start: with h=300, row 0 is the last
    // row stored.
    const size_t row = header.bfOffBits + stride * static_cast<size_t>(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const size_t at = row + static_cast<size_t>(x) * 3;
      // Bytes run blue, green, red, so red is at at+2; casting through BYTE keeps a negative char
      // from spreading sign bits into RGB.
      const COLORREF stored = RGB(static_cast<BYTE>(file[at + 2]),
                                  static_cast<BYTE>(file[at + 1]), static_cast<BYTE>(file[at]));
      mismatches += stored != image.Pixel(x, y);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// ---- Processes ------------------------------------------------------------------------------

TEST(WindriverProcess, WineSeesUnixPathsThroughDriveZ) {
  EXPECT_EQ(driver::UnixToWinePath("/tmp/x y/wejscie.exe"), "Z:\\tmp\\x y\\wejscie.exe");
  // A drive path with mixed separators, and empty text, come back unchanged.
  EXPECT_EQ(driver::UnixToWinePath("C:\\Gry/a"), "C:\\Gry/a");
  EXPECT_EQ(driver::UnixToWinePath(""), "");
  EXPECT_TRUE(FileExists(SampleClientPath())) << SampleClientPath();
}

TEST(WindriverProcess, ReportsStartFailureAndExitCodes) {
  driver::Process missing = driver::Process::Start({"\"Z:\\no\\such\\program.exe\"", "", {}, ""});
  EXPECT_FALSE(missing.ok());
  EXPECT_THAT(missing.error(), ::testing::AnyOf(ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND));

  // cmd.exe exits with the status given to "exit", which WaitExit must report.
  driver::Process seven = driver::Process::Start({"cmd.exe /c exit 7", "", {}, ""});
  ASSERT_TRUE(seven.ok()) << seven.error();
  EXPECT_EQ(seven.WaitExit(kWindowTimeoutMs), std::optional<DWORD>(7));
}

TEST(WindriverProcess, RunningProcessIsKilledWhenItsOwnerEnds) {
  TempFolder work;
  {
    driver::Process client = StartClient("", work.path());
    ASSERT_TRUE(client.ok());
    ASSERT_NE(driver::WaitWindow(kSampleClientTitle, kWindowTimeoutMs, client.pid()), nullptr);
    // A 200 ms wait that times out shows the client still runs when its Process leaves scope.
    EXPECT_EQ(client.WaitExit(200), std::nullopt) << "the client ended on its own";
    EXPECT_TRUE(ClientGuard().exists);
  }
  // The Process destructor terminated the client, and with its handles gone the guard no longer
  // exists.
  EXPECT_FALSE(ClientGuard().exists);
}

TEST(WindriverProcess, KillAllEndsEveryCopyOfAProgram) {
  TempFolder first;
  TempFolder second;
  driver::Process one = StartClient("", first.path());
  driver::Process two = StartClient("", second.path());
  ASSERT_TRUE(one.ok() && two.ok());
  ASSERT_NE(driver::WaitWindow(kSampleClientTitle, kWindowTimeoutMs, one.pid()), nullptr);
  ASSERT_NE(driver::WaitWindow(kSampleClientTitle, kWindowTimeoutMs, two.pid()), nullptr);

  // At least 2, because any other copy with that image name is ended too; the name must be the
  // sample client's image, or the two clients started here would survive.
  EXPECT_GE(driver::KillAll("WEJSCIE.EXE"), 2);
  EXPECT_EQ(one.WaitExit(kExitTimeoutMs), std::optional<DWORD>(1));
  EXPECT_EQ(two.WaitExit(kExitTimeoutMs), std::optional<DWORD>(1));
  EXPECT_FALSE(ClientGuard().exists) << "the guard outlived the killed clients";
  // A second call finds no copy left and reports 0.
  EXPECT_EQ(driver::KillAll("WEJSCIE.EXE"), 0);
}

// ---- Message boxes --------------------------------------------------------------------------

// A message box shown on a thread of its own, as the program under test would show it.
class MessageBoxOnThread {
 public:
  MessageBoxOnThread(const std::string& text, const std::string& caption, UINT type) {
    // The promise is shared so that the thread keeps it alive through set_value even after this
    // object is destroyed and the thread detached.
    auto answer = std::make_shared<std::promise<int>>();
    m_answer = answer->get_future();
    // [=] copies text, caption, type and the shared pointer into the thread, so the box uses none
    // of the caller's strings after the constructor returns.
    m_thread = std::thread([=] { answer->set_value(MessageBoxA(nullptr, text.c_str(), caption.c_str(), type)); });
  }

  // A thread still ending while the process exits can take the Wine process down with a signal
  // after every test passed, so an answered box's thread is always joined. Only a box a failed
  // test left open is let go, so that it cannot block the test's end.
  ~MessageBoxOnThread() {
    if (m_answer.valid() && m_answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      m_thread.detach();
    } else {
      m_thread.join();
    }
  }

  // The button that closed the box, or 0 while it is still open after `timeoutMs`.
  int Answer(DWORD timeoutMs) {
    // get() may succeed once: after a button is returned the future is invalid, so Answer must not
    // be called again, and the destructor sees the invalid future and joins.
    if (m_answer.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
      return 0;
    }
    return m_answer.get();
  }

 private:
  std::future<int> m_answer;
  std::thread m_thread;
};

TEST(WindriverMessageBox, FoundByCaptionReadAndAnsweredNo) {
  MessageBoxOnThread box("Czy usunąć pliki gry?", "Próba sterownika", MB_YESNO | MB_ICONQUESTION);
  HWND window = driver::WaitMessageBox("Próba sterownika", kWindowTimeoutMs, GetCurrentProcessId());
  ASSERT_NE(window, nullptr);
  // A zero time-out and a caption that only begins the real one must find nothing, because
  // captions match exactly.
  EXPECT_EQ(driver::WaitMessageBox("Próba", 0), nullptr) << "a caption prefix matched";
  EXPECT_EQ(driver::MessageBoxText(window), "Czy usunąć pliki gry?");

  ASSERT_TRUE(driver::AnswerMessageBox(window, IDNO));
  EXPECT_EQ(box.Answer(kExitTimeoutMs), IDNO);
  EXPECT_TRUE(driver::WaitGone(window, kExitTimeoutMs));
}

TEST(WindriverMessageBox, DialogKeysMeanOkAndCancel) {
  MessageBoxOnThread cancelled("Anulować?", "Klawisz Esc", MB_OKCANCEL);
  HWND first = driver::WaitMessageBox("Klawisz Esc", kWindowTimeoutMs);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(driver::PressDialogKey(first, driver::Key::Escape));
  EXPECT_EQ(cancelled.Answer(kExitTimeoutMs), IDCANCEL);

  // Though the second button is default, PressDialogKey's Enter still gives IDOK, since it sends
  // IDOK itself; the real key in the next test follows the default instead.
  MessageBoxOnThread confirmed("Dalej?", "Klawisz Enter", MB_OKCANCEL | MB_DEFBUTTON2);
  HWND second = driver::WaitMessageBox("Klawisz Enter", kWindowTimeoutMs);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(driver::PressDialogKey(second, driver::Key::Enter));
  EXPECT_EQ(confirmed.Answer(kExitTimeoutMs), IDOK);
}

TEST(WindriverMessageBox, RealKeysFollowTheDefaultButtonAndCancel) {
  // With the second button as default, Enter must choose No: the key went through the dialog
  // manager, not straight to IDOK.
  MessageBoxOnThread question("Usunąć?", "Enter na Nie", MB_YESNO | MB_DEFBUTTON2);
  HWND first = driver::WaitMessageBox("Enter na Nie", kWindowTimeoutMs);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(driver::PressRealKey(first, driver::Key::Enter));
  EXPECT_EQ(question.Answer(kExitTimeoutMs), IDNO);

  MessageBoxOnThread cancelled("Przerwać?", "Esc na Anuluj", MB_OKCANCEL);
  HWND second = driver::WaitMessageBox("Esc na Anuluj", kWindowTimeoutMs);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(driver::PressRealKey(second, driver::Key::Escape));
  EXPECT_EQ(cancelled.Answer(kExitTimeoutMs), IDCANCEL);
}

TEST(WindriverMessageBox, WaitGivesUpAfterItsTimeOut) {
  // Two waits of 300 ms for windows that never appear must take at least 600 ms in all; unsigned
  // subtraction of tick counts stays right across a wrap of GetTickCount.
  const DWORD start = GetTickCount();
  EXPECT_EQ(driver::WaitMessageBox("Nie ma takiego okna", 300), nullptr);
  EXPECT_EQ(driver::WaitWindowPrefix("Nie ma takiego", 300), nullptr);
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 600u) << "a wait ended before its time-out";
  EXPECT_LT(elapsed, 60000u) << "a wait overran its time-out by far";
}

// ---- Controls -------------------------------------------------------------------------------

const int kNextId = 10;
const int kCheckId = 11;
const int kEditId = 12;
const int kBackId = 13;
// Written by the controls window's thread and read by the test thread; its value carries over from
// one test to the next.
std::atomic<int> g_lastCommand{0};

LRESULT CALLBACK ControlsProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Keeps the id of each clicked button from the low word of wParam; other notifications leave it
  // unchanged.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) g_lastCommand = LOWORD(wParam);
  // WM_QUIT ends the message loop below, so the thread returns and the destructor's join
  // completes.
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, message, wParam, lParam);
}

// A top-level window with a few controls, run by a thread of its own like a program's dialog.
class ControlsWindow {
 public:
  ControlsWindow() {
    std::promise<HWND> created;
    std::future<HWND> window = created.get_future();
    // `created` is captured by reference, so the thread must not touch it after set_value: the
    // constructor then returns from window.get() and the promise ends.
    m_thread = std::thread([&created] {
      WNDCLASSA windowClass = {};
      windowClass.lpfnWndProc = ControlsProcedure;
      windowClass.hInstance = GetModuleHandleA(nullptr);
      windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      windowClass.lpszClassName = "DriverTestControls";
      // A second ControlsWindow finds the class already registered; the result is not checked, and
      // creation uses the existing class.
      RegisterClassA(&windowClass);
      HWND top = CreateWindowExA(0, windowClass.lpszClassName, "Próba kontrolek",
                                 WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 200, nullptr,
                                 nullptr, windowClass.hInstance, nullptr);
      // Each child is 200 by 24 at x 10 and the given y, its id passed as the HMENU argument as
      // child windows take it.
      auto child = [top](const char* cls, const char* text, DWORD style, int id, int y) {
        CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, y, 200, 24, top,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
      };
      // The ampersand marks a mnemonic; the test clicks this button by the caption without it.
      child("BUTTON", "&Dalej", BS_PUSHBUTTON, kNextId, 10);
      child("BUTTON", "Wstecz", BS_PUSHBUTTON, kBackId, 40);
      child("BUTTON", "Skrót na pulpicie", BS_AUTOCHECKBOX, kCheckId, 70);
      child("EDIT", "C:\\Gry\\Tarmelo Zabaweko", ES_AUTOHSCROLL, kEditId, 100);
      // Handed over only after every control exists, so the test never sees the window without its
      // children.
      created.set_value(top);
      MSG message;
      // GetMessageA returns 0 on WM_QUIT and -1 on error, and the loop stops on both.
      while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    });
    m_window = window.get();
  }
  ~ControlsWindow() {
    // DefWindowProcA turns WM_CLOSE into destruction, whose WM_DESTROY posts the quit that lets
    // join return.
    PostMessageA(m_window, WM_CLOSE, 0, 0);
    m_thread.join();
  }
  HWND get() const { return m_window; }

 private:
  std::thread m_thread;
  HWND m_window = nullptr;
};

bool CommandArrives(int id) {
  // Polls up to 100 times at 20 ms, about 2 s; a value already equal to id passes at once, so two
  // expected clicks of the same button in a row cannot be told apart.
  for (int i = 0; i < 100 && g_lastCommand != id; ++i) Sleep(20);
  return g_lastCommand == id;
}

TEST(WindriverControls, ButtonsByIdAndCaptionCheckBoxAndEditText) {
  ControlsWindow controls;
  ASSERT_EQ(driver::WaitWindow("Próba kontrolek", kWindowTimeoutMs), controls.get());

  EXPECT_EQ(driver::ControlText(controls.get(), kEditId), "C:\\Gry\\Tarmelo Zabaweko");
  EXPECT_EQ(driver::ControlText(controls.get(), 99), "");

  ASSERT_TRUE(driver::ClickButtonByCaption(controls.get(), "Dalej"));
  EXPECT_TRUE(CommandArrives(kNextId));
  ASSERT_TRUE(driver::ClickButton(controls.get(), kBackId));
  EXPECT_TRUE(CommandArrives(kBackId));
  // A caption no button has and an id no child has report false instead of clicking.
  EXPECT_FALSE(driver::ClickButtonByCaption(controls.get(), "Zakończ"));
  EXPECT_FALSE(driver::ClickButton(controls.get(), 99));

  // The auto check box starts unchecked, and clicking it checks it.
  EXPECT_EQ(driver::CheckState(controls.get(), kCheckId), std::optional<int>(BST_UNCHECKED));
  ASSERT_TRUE(driver::ClickButtonByCaption(controls.get(), "Skrót na pulpicie"));
  EXPECT_TRUE(CommandArrives(kCheckId));
  EXPECT_EQ(driver::CheckState(controls.get(), kCheckId), std::optional<int>(BST_CHECKED));
  EXPECT_EQ(driver::CheckState(controls.get(), 99), std::nullopt);
}

// ---- windriver.exe --------------------------------------------------------------------------

struct ToolRun {
  DWORD status;
  std::string output;
};

// Runs windriver.exe with its output sent to a file in a folder of its own, read back before the
// folder is removed on return.
ToolRun Windriver(const std::string& arguments) {
  TempFolder folder;
  const std::string output = folder.File("out.txt");
  driver::Process run =
      driver::Process::Start({"\"" + WindriverPath() + "\" " + arguments, "", {}, output});
  // 0xFFFFFFFF marks a failed start and 0xFFFFFFFE a tool still running after 90 s, apart from the
  // statuses 0, 1 and 2 the tests expect.
  if (!run.ok()) return {0xFFFFFFFF, "start failed"};
  std::optional<DWORD> status = run.WaitExit(3 * kWindowTimeoutMs);
  return {status.value_or(0xFFFFFFFE), ReadWholeFile(output)};
}

// Lower-case hexadecimal without a prefix, the form the tool prints and accepts: handle 0x2004c
// becomes "2004c".
std::string Hex(HWND window) {
  char text[32];
  std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
  return text;
}

TEST(WindriverCommandLine, FindsReadsCapturesAndClosesTheClient) {
  TempFolder work;
  driver::Process client = StartClient("", work.path());
  ASSERT_TRUE(client.ok());
  HWND window = driver::WaitWindow(kSampleClientTitle, kWindowTimeoutMs, client.pid());
  ASSERT_NE(window, nullptr);
  const std::string title = std::string("\"") + kSampleClientTitle + "\"";

  ToolRun found = Windriver("wait-window " + title + " 5000");
  EXPECT_EQ(found.status, 0u);
  EXPECT_EQ(found.output, Hex(window) + "\n");
  // The quoted prefix must begin the client's title, and the pid restricts the search to that
  // client.
  ToolRun byPrefix = Windriver("wait-window-prefix \"Tarmelo Zabaweko \" 5000 " +
                           std::to_string(client.pid()));
  EXPECT_EQ(byPrefix.output, Hex(window) + "\n");

  ToolRun text = Windriver("text " + Hex(window));
  EXPECT_EQ(text.output, std::string(kSampleClientTitle) + "\n");

  // Reads client column 2, row 2, printed as upper-case RRGGBB: red 12, green 34, blue 86 would
  // print "0C2256", six digits plus the null filling seven of expected's eight bytes.
  ToolRun pixel = Windriver("pixel " + Hex(window) + " 2 2");
  EXPECT_EQ(pixel.status, 0u);
  char expected[8];
  std::snprintf(expected, sizeof expected, "%02X%02X%02X", kSampleClientBackgroundRed,
                kSampleClientBackgroundGreen, kSampleClientBackgroundBlue);
  EXPECT_EQ(pixel.output, std::string(expected) + "\n");

  EXPECT_EQ(Windriver("close " + Hex(window)).status, 0u);
  EXPECT_EQ(Windriver("wait-gone " + Hex(window) + " 5000").status, 0u);
  EXPECT_EQ(client.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));

  // After the close the window is gone: a wait fails with status 1 and prints nothing, and reading
  // the old handle also gives 1.
  ToolRun absent = Windriver("wait-window " + title + " 100");
  EXPECT_EQ(absent.status, 1u);
  EXPECT_EQ(absent.output, "");
  EXPECT_EQ(Windriver("text " + Hex(window)).status, 1u);
  // An unknown command and a missing time-out are usage errors with status 2.
  EXPECT_EQ(Windriver("no-such-command").status, 2u);
  EXPECT_EQ(Windriver("wait-window " + title).status, 2u) << "a missing time-out was accepted";
}

TEST(WindriverCommandLine, AnswersAMessageBoxOfAnotherProcess) {
  // The box runs on a thread of this process, so windriver.exe must find, read and answer it from
  // another process.
  MessageBoxOnThread box("Czy zamknąć uruchomione programy?", "Deinstalator", MB_YESNO);
  HWND window = driver::WaitMessageBox("Deinstalator", kWindowTimeoutMs, GetCurrentProcessId());
  ASSERT_NE(window, nullptr);

  // A one-word caption needs no quotes; the pid restricts the search to this test process.
  ToolRun found = Windriver("wait-msgbox Deinstalator 5000 " + std::to_string(GetCurrentProcessId()));
  EXPECT_EQ(found.output, Hex(window) + "\n");
  ToolRun text = Windriver("msgbox-text " + Hex(window));
  EXPECT_EQ(text.output, "Czy zamknąć uruchomione programy?\n");
  EXPECT_EQ(Windriver("answer " + Hex(window) + " no").status, 0u);
  EXPECT_EQ(box.Answer(kExitTimeoutMs), IDNO);
}

}  // namespace
