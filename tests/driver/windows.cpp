// Finding, reading and acting on windows.
#include <functional>

#include "tests/driver/driver.h"

namespace driver {
namespace {

const DWORD kPollMs = 20;
const UINT kReplyTimeoutMs = 10000;

struct TopLevelSearch {
  std::function<bool(HWND)> matches;
  HWND found = nullptr;
};

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<TopLevelSearch*>(context);
  if (!search->matches(window)) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindTopLevel(const std::function<bool(HWND)>& matches) {
  TopLevelSearch search{matches};
  EnumWindows(VisitTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool BelongsTo(HWND window, DWORD pid) {
  if (pid == 0) return true;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  return owner == pid;
}

// Asks `done` until it says yes or `timeoutMs` has passed; a time-out of 0 still asks once.
bool PollUntil(DWORD timeoutMs, const std::function<bool()>& done) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(kPollMs);
  }
}

HWND PollTopLevel(DWORD timeoutMs, DWORD pid, const std::function<bool(HWND)>& matches) {
  HWND found = nullptr;
  PollUntil(timeoutMs, [&] {
    found = FindTopLevel([&](HWND window) {
      return IsWindowVisible(window) && BelongsTo(window, pid) && matches(window);
    });
    return found != nullptr;
  });
  return found;
}

std::string ClassName(HWND window) {
  char name[256] = {};
  int length = GetClassNameA(window, name, sizeof name);
  return std::string(name, length > 0 ? length : 0);
}

// A caption without its mnemonic markers: "&Tak" is "Tak", "A && B" is "A & B".
std::string WithoutMnemonics(const std::string& caption) {
  std::string plain;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    plain += caption[i];
  }
  return plain;
}

struct ChildSearch {
  std::string caption;
  HWND found = nullptr;
};

BOOL CALLBACK VisitChild(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<ChildSearch*>(context);
  if (lstrcmpiA(ClassName(child).c_str(), "Button") != 0) return TRUE;
  if (WithoutMnemonics(WindowText(child)) != search->caption) return TRUE;
  search->found = child;
  return FALSE;
}

}  // namespace

HWND WaitWindow(const std::string& title, DWORD timeoutMs, DWORD pid) {
  return PollTopLevel(timeoutMs, pid, [&](HWND window) { return WindowTitle(window) == title; });
}

HWND WaitDialog(const std::string& title, int childId, DWORD timeoutMs, DWORD pid) {
  return PollTopLevel(timeoutMs, pid, [&](HWND window) {
    return WindowTitle(window) == title && GetDlgItem(window, childId) != nullptr;
  });
}

HWND WaitWindowPrefix(const std::string& prefix, DWORD timeoutMs, DWORD pid) {
  return PollTopLevel(timeoutMs, pid, [&](HWND window) {
    return WindowTitle(window).compare(0, prefix.size(), prefix) == 0;
  });
}

HWND WaitMessageBox(const std::string& caption, DWORD timeoutMs, DWORD pid) {
  return PollTopLevel(timeoutMs, pid, [&](HWND window) {
    return ClassName(window) == "#32770" && WindowTitle(window) == caption;
  });
}

bool WaitGone(HWND window, DWORD timeoutMs) {
  return PollUntil(timeoutMs, [&] { return !IsWindow(window); });
}

std::string WindowTitle(HWND window) {
  char title[1024] = {};
  int length = GetWindowTextA(window, title, sizeof title);
  return std::string(title, length > 0 ? length : 0);
}

std::string WindowText(HWND window) {
  DWORD_PTR length = 0;
  if (window == nullptr ||
      !SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kReplyTimeoutMs,
                           &length)) {
    return std::string();
  }
  // The reported length may count more bytes than the ANSI text needs; the copy says how many.
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]),
                           SMTO_ABORTIFHUNG, kReplyTimeoutMs, &copied)) {
    return std::string();
  }
  text.resize(copied < text.size() ? copied : text.size() - 1);
  return text;
}

std::string ControlText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

std::string MessageBoxText(HWND box) { return ControlText(box, 0xFFFF); }

std::optional<int> CheckState(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  DWORD_PTR state = 0;
  if (control == nullptr ||
      !SendMessageTimeoutA(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kReplyTimeoutMs,
                           &state)) {
    return std::nullopt;
  }
  return static_cast<int>(state);
}

bool ClickButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  return button != nullptr && PostMessageA(button, BM_CLICK, 0, 0);
}

bool ClickButtonByCaption(HWND dialog, const std::string& caption) {
  ChildSearch search{WithoutMnemonics(caption)};
  EnumChildWindows(dialog, VisitChild, reinterpret_cast<LPARAM>(&search));
  return search.found != nullptr && PostMessageA(search.found, BM_CLICK, 0, 0);
}

bool AnswerMessageBox(HWND box, int id) {
  // The box's own button click arrives as this very WM_COMMAND; posting it needs no focus or
  // activation, which a window without a window manager may not get.
  return PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

bool PressDialogKey(HWND dialog, Key key) {
  return AnswerMessageBox(dialog, key == Key::Enter ? IDOK : IDCANCEL);
}

bool PressRealKey(HWND window, Key key) {
  // A dialog shows before it is activated, and on activation the focus passes through the
  // dialog itself before it returns to a control; a key posted in between would reach the wrong
  // window. So wait until a control of `window` has the focus (or `window` itself, when it has
  // no controls).
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  const bool hasControls = GetWindow(window, GW_CHILD) != nullptr;
  auto settled = [&](HWND focus) {
    return hasControls ? IsChild(window, focus) != FALSE : focus == window;
  };
  HWND target = nullptr;
  if (!PollUntil(kReplyTimeoutMs, [&] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        target = GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
        return target != nullptr && settled(target);
      })) {
    return false;
  }

  const UINT vk = key == Key::Enter ? VK_RETURN : VK_ESCAPE;
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC)) << 16;
  // Repeat count 1; the release also carries "was down" and "being released" (bits 30, 31).
  if (!PostMessageA(target, WM_KEYDOWN, vk, scan | 1)) return false;
  // The key-down may already have closed the dialog, and the release then has no window to go
  // to, as with a real keyboard.
  PostMessageA(target, WM_KEYUP, vk, scan | 1 | 0xC0000000);
  return true;
}

bool PostClose(HWND window) { return PostMessageA(window, WM_CLOSE, 0, 0); }

}  // namespace driver
