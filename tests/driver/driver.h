// Drives windows of other programs (or of other threads of this one) from a test running in the
// same Wine prefix and on the same display. Every text is in the ANSI code page. Every wait polls
// about every 20 ms and gives up after its time-out. Actions (clicks, keys, answers, close) post
// their messages and never send them, so an action that opens a modal box cannot block the
// test; reads send with a 10 s time-out. Any thread may call.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace driver {

// Owns one kernel handle and closes it on destruction. Not copyable.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(Handle&& other) noexcept : m_handle(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  void reset(HANDLE handle = nullptr) {
    if (m_handle != nullptr) CloseHandle(m_handle);
    m_handle = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }
  HANDLE release() { return std::exchange(m_handle, nullptr); }

 private:
  HANDLE m_handle = nullptr;
};

// ---- Finding windows ------------------------------------------------------------------------

// The first visible top-level window whose title is exactly `title` (of process `pid` unless it
// is 0), or nullptr after `timeoutMs`.
HWND WaitWindow(const std::string& title, DWORD timeoutMs, DWORD pid = 0);

// As WaitWindow, for a window that also has a child control with id `childId`: tells apart two
// windows of the same title (a dialog page and the window that owns it).
HWND WaitDialog(const std::string& title, int childId, DWORD timeoutMs, DWORD pid = 0);

// As WaitWindow, for a title that begins with `prefix`.
HWND WaitWindowPrefix(const std::string& prefix, DWORD timeoutMs, DWORD pid = 0);

// The first visible message box (window class "#32770") with caption `caption`, or nullptr.
HWND WaitMessageBox(const std::string& caption, DWORD timeoutMs, DWORD pid = 0);

// True once `window` no longer exists; false if it still exists after `timeoutMs`.
bool WaitGone(HWND window, DWORD timeoutMs);

// ---- Reading --------------------------------------------------------------------------------

// A top-level window's title (GetWindowTextA, which works across processes for titles).
std::string WindowTitle(HWND window);

// Any window's text through WM_GETTEXT, which also works for another process's edit controls.
// Empty if the window does not answer within 10 s.
std::string WindowText(HWND window);

// Text of the child with id `id` of `dialog`; empty if there is no such child.
std::string ControlText(HWND dialog, int id);

// The message text of a message box (its static child with id 0xFFFF).
std::string MessageBoxText(HWND box);

// BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE of check box `id`; nullopt without an answer.
std::optional<int> CheckState(HWND dialog, int id);

// ---- Acting ---------------------------------------------------------------------------------

// Clicks button `id` of `dialog` (BM_CLICK). False if there is no such child.
bool ClickButton(HWND dialog, int id);

// Clicks the child button of `dialog` whose caption is `caption`; mnemonic ampersands are
// ignored on both sides ("&Tak" matches "Tak"). False if no button has that caption.
bool ClickButtonByCaption(HWND dialog, const std::string& caption);

// Answers a message box as if button `id` (IDYES, IDNO, IDOK, IDCANCEL...) had been clicked.
bool AnswerMessageBox(HWND box, int id);

enum class Key { Enter, Escape };

// The dialog's own meaning of the key: WM_COMMAND with IDOK for Enter, IDCANCEL for Escape.
bool PressDialogKey(HWND dialog, Key key);

// A key stroke as the keyboard would deliver it: WM_KEYDOWN and WM_KEYUP posted to the control
// that has the focus in `window` (or to `window` itself when it has no controls), so the dialog
// manager applies its default-button and cancel rules. Waits up to 2 s for the focus to settle
// there; false if it never does.
bool PressRealKey(HWND window, Key key);

// Asks `window` to close (posts WM_CLOSE).
bool PostClose(HWND window);

// ---- Pictures -------------------------------------------------------------------------------

// A 24-bit picture of a window's client area.
class Image {
 public:
  Image() = default;
  Image(int width, int height, std::vector<BYTE> bgrRows);

  int width() const { return m_width; }
  int height() const { return m_height; }
  bool empty() const { return m_width == 0 || m_height == 0; }

  // The colour at column x, row y from the top left; CLR_INVALID outside the picture.
  COLORREF Pixel(int x, int y) const;

  bool operator==(const Image& other) const {
    return m_width == other.m_width && m_height == other.m_height && m_rows == other.m_rows;
  }

  // Writes a 24-bit BMP file; false if the file cannot be written.
  bool SaveBmp(const std::string& path) const;

 private:
  int m_width = 0;
  int m_height = 0;
  int m_stride = 0;           // bytes per row, a multiple of 4
  std::vector<BYTE> m_rows;   // top row first, blue-green-red per pixel
};

// Repaints `window` and copies its client area from the screen once the owner has drawn it: two
// copies in a row agree and are not all black. After `timeoutMs` the last copy is returned as
// it is (an all-black window takes that long). Empty if the window is gone or the copy fails.
Image CaptureClient(HWND window, DWORD timeoutMs = 3000);

// The client area in screen coordinates; empty if the window is gone.
RECT ClientRectOnScreen(HWND window);

// ---- Processes ------------------------------------------------------------------------------

struct StartOptions {
  std::string commandLine;    // program first, quoted if it holds blanks
  std::string workingFolder;  // empty: this process's current folder
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child only
  std::string outputFile;     // if set, the child's stdout and stderr go to this file
};

// A started process. Unless detached, it is terminated when this object ends, so a failed test
// leaves nothing running in the prefix.
class Process {
 public:
  // Starts a program; check ok(), and error() for GetLastError of the failed call.
  static Process Start(const StartOptions& options);

  bool ok() const { return static_cast<bool>(m_process); }
  DWORD error() const { return m_error; }
  DWORD pid() const { return m_pid; }
  HANDLE handle() const { return m_process.get(); }

  // The exit code once the process has ended, or nullopt if it still runs after `timeoutMs`.
  std::optional<DWORD> WaitExit(DWORD timeoutMs) const;

  // Ends the process now (exit code 1) and waits briefly for it to go.
  void Kill();

  // Lets the process outlive this object. Under Wine a child still running when the test ends
  // keeps ctest waiting (it holds the test's stderr), so a detached child must end by itself.
  void Detach() { m_detached = true; }

  Process() = default;
  Process(Process&&) = default;
  Process& operator=(Process&& other) noexcept;
  ~Process();

 private:
  Handle m_process;
  DWORD m_pid = 0;
  DWORD m_error = 0;
  bool m_detached = false;
};

// Terminates every process whose image name is `imageName` (compared without regard to case),
// except this one. Returns how many were terminated.
int KillAll(const std::string& imageName);

// A Unix path as the Wine program sees it: "/tmp/x/a.exe" becomes "Z:\tmp\x\a.exe" (Wine's Z:
// drive maps "/"). Any other text is returned unchanged.
std::string UnixToWinePath(const std::string& path);

}  // namespace driver
