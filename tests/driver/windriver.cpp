// Command-line front end of the window driver, for shell scripts that run under Wine.
// Window handles are printed and read in hexadecimal. Exit status 0 on success, 1 on time-out or
// failure, 2 on a usage error. Texts are printed in the ANSI code page, one per line.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "tests/driver/driver.h"

namespace {

const char kUsage[] =
    "usage: windriver <command> [arguments]\n"
    "  wait-window <title> <timeout-ms> [pid]         print the window's handle\n"
    "  wait-dialog <title> <child-id> <timeout-ms> [pid] a window of that title with that child\n"
    "  wait-window-prefix <prefix> <timeout-ms> [pid] print the window's handle\n"
    "  wait-msgbox <caption> <timeout-ms> [pid]       print the message box's handle\n"
    "  wait-gone <hwnd> <timeout-ms>\n"
    "  text <hwnd>                                    print the window's title\n"
    "  control-text <hwnd> <id>                       print a child's text\n"
    "  msgbox-text <hwnd>                             print a message box's message\n"
    "  check-state <hwnd> <id>                        print 0, 1 or 2\n"
    "  click <hwnd> <id>\n"
    "  click-caption <hwnd> <caption>\n"
    "  answer <hwnd> yes|no|ok|cancel|<id>\n"
    "  key <hwnd> enter|esc                           the dialog's IDOK or IDCANCEL\n"
    "  keystroke <hwnd> enter|esc                     key down and up to the focused control\n"
    "  close <hwnd>\n"
    "  capture <hwnd> <out.bmp>                       print width and height\n"
    "  pixel <hwnd> <x> <y>                           print the colour as RRGGBB\n"
    "  client-rect <hwnd>                             print left top right bottom on screen\n"
    "  kill-all <image-name>                          print how many were ended\n";

struct UsageError {};

class Arguments {
 public:
  Arguments(int count, char** values) : m_count(count), m_values(values) {}

  std::string Text(int index) const {
    if (index >= m_count) throw UsageError();
    return m_values[index];
  }
  unsigned long Number(int index, int base = 10) const {
    std::string text = Text(index);
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, base);
    if (text.empty() || *end != '\0') throw UsageError();
    return value;
  }
  HWND Window(int index) const {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(Number(index, 16)));
  }
  DWORD OptionalPid(int index) const {
    return index < m_count ? static_cast<DWORD>(Number(index)) : 0;
  }
  driver::Key KeyName(int index) const {
    std::string name = Text(index);
    if (name == "enter") return driver::Key::Enter;
    if (name == "esc") return driver::Key::Escape;
    throw UsageError();
  }

 private:
  int m_count;
  char** m_values;
};

int PrintWindow(HWND window) {
  if (window == nullptr) return 1;
  std::printf("%lx\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
  return 0;
}

int PrintLine(const std::string& text) {
  std::printf("%s\n", text.c_str());
  return 0;
}

int Status(bool ok) { return ok ? 0 : 1; }

int AnswerId(const std::string& name) {
  static const std::map<std::string, int> ids = {
      {"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}, {"cancel", IDCANCEL}};
  auto found = ids.find(name);
  if (found != ids.end()) return found->second;
  char* end = nullptr;
  long id = std::strtol(name.c_str(), &end, 10);
  if (name.empty() || *end != '\0') throw UsageError();
  return static_cast<int>(id);
}

// Arguments start at index 2: 0 is the program, 1 the command.
using Command = std::function<int(const Arguments&)>;

const std::map<std::string, Command>& Commands() {
  static const std::map<std::string, Command> commands = {
      {"wait-window",
       [](const Arguments& a) {
         return PrintWindow(driver::WaitWindow(a.Text(2), a.Number(3), a.OptionalPid(4)));
       }},
      {"wait-dialog",
       [](const Arguments& a) {
         return PrintWindow(driver::WaitDialog(a.Text(2), static_cast<int>(a.Number(3)), a.Number(4),
                                               a.OptionalPid(5)));
       }},
      {"wait-window-prefix",
       [](const Arguments& a) {
         return PrintWindow(driver::WaitWindowPrefix(a.Text(2), a.Number(3), a.OptionalPid(4)));
       }},
      {"wait-msgbox",
       [](const Arguments& a) {
         return PrintWindow(driver::WaitMessageBox(a.Text(2), a.Number(3), a.OptionalPid(4)));
       }},
      {"wait-gone",
       [](const Arguments& a) { return Status(driver::WaitGone(a.Window(2), a.Number(3))); }},
      {"text",
       [](const Arguments& a) {
         return IsWindow(a.Window(2)) ? PrintLine(driver::WindowTitle(a.Window(2))) : 1;
       }},
      {"control-text",
       [](const Arguments& a) {
         HWND control = GetDlgItem(a.Window(2), static_cast<int>(a.Number(3)));
         return control != nullptr ? PrintLine(driver::WindowText(control)) : 1;
       }},
      {"msgbox-text",
       [](const Arguments& a) {
         return GetDlgItem(a.Window(2), 0xFFFF) != nullptr
                    ? PrintLine(driver::MessageBoxText(a.Window(2)))
                    : 1;
       }},
      {"check-state",
       [](const Arguments& a) {
         auto state = driver::CheckState(a.Window(2), static_cast<int>(a.Number(3)));
         return state ? PrintLine(std::to_string(*state)) : 1;
       }},
      {"click",
       [](const Arguments& a) {
         return Status(driver::ClickButton(a.Window(2), static_cast<int>(a.Number(3))));
       }},
      {"click-caption",
       [](const Arguments& a) {
         return Status(driver::ClickButtonByCaption(a.Window(2), a.Text(3)));
       }},
      {"answer",
       [](const Arguments& a) {
         return Status(driver::AnswerMessageBox(a.Window(2), AnswerId(a.Text(3))));
       }},
      {"key",
       [](const Arguments& a) {
         return Status(driver::PressDialogKey(a.Window(2), a.KeyName(3)));
       }},
      {"keystroke",
       [](const Arguments& a) { return Status(driver::PressRealKey(a.Window(2), a.KeyName(3))); }},
      {"close", [](const Arguments& a) { return Status(driver::PostClose(a.Window(2))); }},
      {"capture",
       [](const Arguments& a) {
         driver::Image image = driver::CaptureClient(a.Window(2));
         if (image.empty() || !image.SaveBmp(a.Text(3))) return 1;
         std::printf("%d %d\n", image.width(), image.height());
         return 0;
       }},
      {"pixel",
       [](const Arguments& a) {
         driver::Image image = driver::CaptureClient(a.Window(2));
         COLORREF colour = image.Pixel(static_cast<int>(a.Number(3)), static_cast<int>(a.Number(4)));
         if (colour == CLR_INVALID) return 1;
         std::printf("%02X%02X%02X\n", GetRValue(colour), GetGValue(colour), GetBValue(colour));
         return 0;
       }},
      {"client-rect",
       [](const Arguments& a) {
         if (!IsWindow(a.Window(2))) return 1;
         RECT r = driver::ClientRectOnScreen(a.Window(2));
         std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
         return 0;
       }},
      {"kill-all",
       [](const Arguments& a) { return PrintLine(std::to_string(driver::KillAll(a.Text(2)))); }},
  };
  return commands;
}

}  // namespace

int main(int argc, char** argv) {
  // Plain "\n" line ends: the shell scripts that read this output run on Unix.
  _setmode(_fileno(stdout), _O_BINARY);
  Arguments arguments(argc, argv);
  try {
    auto command = Commands().find(arguments.Text(1));
    if (command == Commands().end()) throw UsageError();
    int status = command->second(arguments);
    std::fflush(stdout);
    return status;
  } catch (const UsageError&) {
    std::fputs(kUsage, stderr);
    return 2;
  }
}
