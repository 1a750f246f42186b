// Demonstration game client "wejscie": a stand-in for the portal's real client, so that the
// starter's launch and its "client already running" detection can be exercised end to end.
// It holds the client guard semaphore while it runs, records how it was started, and shows one
// window until it is closed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "product/constants.h"
#include "tools/sample_client/sample_client.h"

namespace {

const COLORREF kBackground =
    RGB(kSampleClientBackgroundRed, kSampleClientBackgroundGreen, kSampleClientBackgroundBlue);
const UINT_PTR kExitTimer = 1;

HBRUSH g_background = nullptr;

// The text after the program name, as the C runtime would hand it to WinMain: the program name
// ends at the closing quote when it is quoted, otherwise at the first blank; the blanks that
// separate it from the arguments are not part of the arguments.
std::string ArgumentsAfterProgramName(const char* commandLine) {
  const char* p = commandLine;
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

std::string CurrentFolder() {
  char buffer[MAX_PATH] = {};
  DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
  return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
}

std::string EnvironmentValue(const char* name) {
  char buffer[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableA(name, buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
}

// Written completely before the window appears, so whoever waits for the window can read it.
bool WriteRecord(const std::string& commandLine, const std::string& arguments,
                 const std::string& folder) {
  std::string path = EnvironmentValue(kSampleClientRecordDirVariable);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += kSampleClientRecordFile;

  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::string text = "cmdline=" + commandLine + "\nargs=" + arguments + "\ncwd=" + folder + "\n";
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  written = std::fflush(file) == 0 && written;
  return std::fclose(file) == 0 && written;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORSTATIC: {
      // The text control sits on the same solid colour as the window, so captures of any
      // point outside the glyphs see the one known colour.
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkColor(dc, kBackground);
      return reinterpret_cast<LRESULT>(g_background);
    }
    case WM_TIMER:
      if (wParam == kExitTimer) {
        KillTimer(window, kExitTimer);
        PostMessageA(window, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  // Created and taken at once: the starter's probe of the name then finds it in use, and any
  // wait on it from another process times out for as long as this client runs. A second copy
  // cannot take it but still runs, so a launch while one copy is open stays observable.
  HANDLE guard = CreateSemaphoreA(nullptr, 1, 1, kClientGuardName);
  if (guard != nullptr) WaitForSingleObject(guard, 0);

  const std::string commandLine = GetCommandLineA();
  const std::string arguments = ArgumentsAfterProgramName(commandLine.c_str());
  const std::string folder = CurrentFolder();
  const bool recorded = WriteRecord(commandLine, arguments, folder);

  g_background = CreateSolidBrush(kBackground);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = g_background;
  windowClass.lpszClassName = "TarmeloSampleClient";
  RegisterClassA(&windowClass);

  HWND window = CreateWindowExA(0, windowClass.lpszClassName, kSampleClientTitle,
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                CW_USEDEFAULT, CW_USEDEFAULT, 520, 220, nullptr, nullptr,
                                instance, nullptr);
  if (window == nullptr) return 3;

  RECT client;
  GetClientRect(window, &client);
  const std::string text = "To jest klient demonstracyjny Tarmelo Zabaweko.\r\nArgumenty: " +
                           arguments + "\r\nFolder: " + folder;
  CreateWindowExA(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 16,
                  16, client.right - 32, client.bottom - 32, window,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSampleClientTextId)), instance,
                  nullptr);
  SendDlgItemMessageA(window, kSampleClientTextId, WM_SETFONT,
                      reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);

  const std::string exitAfter = EnvironmentValue(kSampleClientExitAfterVariable);
  if (!exitAfter.empty()) {
    SetTimer(window, kExitTimer, static_cast<UINT>(std::strtoul(exitAfter.c_str(), nullptr, 10)),
             nullptr);
  }

  ShowWindow(window, showCommand);
  UpdateWindow(window);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }

  DeleteObject(g_background);
  if (guard != nullptr) CloseHandle(guard);
  // A record that could not be written is a failed run for whoever checks the exit status.
  return recorded ? static_cast<int>(message.wParam) : 2;
}
