#include "platform/opengl_check.h"

#include <windows.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/opengl_warning.h"
#include "win_support.h"

namespace {

struct SeenBox {
  bool shown = false;
  std::string caption;
  std::string text;
  bool hasCancel = false;
  bool hasOwner = false;
  HICON icon = nullptr;
};

// Any dialog-class window of this process: a box under a wrong caption is still seen (and
// answered) rather than left waiting.
BOOL CALLBACK FindOwnBox(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char className[16] = "";
  GetClassNameA(window, className, sizeof className);
  if (process == GetCurrentProcessId() && IsWindowVisible(window) && std::string(className) == "#32770") {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindIcon(HWND child, LPARAM found) {
  if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    *reinterpret_cast<HICON*>(found) = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    return FALSE;
  }
  return TRUE;
}

// Runs the check on this thread while a second thread watches for a message box of this
// process, notes what it shows and answers OK. A check that shows nothing returns at once and
// the watcher stops; one that shows a box waits for the watcher's answer.
SeenBox RunCheck(PixelFormatProbe probe, bool& result) {
  SeenBox seen;
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done) {
      HWND box = nullptr;
      EnumWindows(FindOwnBox, reinterpret_cast<LPARAM>(&box));
      if (box) {
        seen.shown = true;
        char text[1024] = "";
        GetWindowTextA(box, text, sizeof text);
        seen.caption = text;
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        seen.text = text;
        seen.hasCancel = GetDlgItem(box, IDCANCEL) != nullptr;
        seen.hasOwner = GetWindow(box, GW_OWNER) != nullptr;
        EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&seen.icon));
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
      }
      Sleep(10);
    }
  });
  result = CheckOpenGLSupport(probe);
  done = true;
  watcher.join();
  return seen;
}

TEST(CheckOpenGLSupport, WarnsOnlyAboutTheGenericFormat) {
  struct Case {
    const char* name;
    PixelFormatProbe probe;
    bool warns;
  };
  const Case cases[] = {
      {"generic software format",
       [] { return PixelFormatInfo{true, PFD_GENERIC_FORMAT | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL}; },
       true},
      {"driver format", [] { return PixelFormatInfo{true, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL}; }, false},
      {"format not described", [] { return PixelFormatInfo{false, PFD_GENERIC_FORMAT}; }, false},
  };
  for (const Case& c : cases) {
    bool result = false;
    const SeenBox box = RunCheck(c.probe, result);
    EXPECT_TRUE(result) << c.name;
    ASSERT_EQ(box.shown, c.warns) << c.name;
    if (!box.shown) continue;
    EXPECT_EQ(box.caption, kTestProgramName);
    EXPECT_EQ(box.text, kOpenglWarningText);
    EXPECT_FALSE(box.hasCancel) << "OK is the only button";
    EXPECT_FALSE(box.hasOwner);
    EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_EXCLAMATION));
  }
}

}  // namespace
