#include "platform/paths.h"

#include <windows.h>
#include <shlobj.h>

namespace {

// The application name resolved against the current folder. Refuses results that do not fit a
// MAX_PATH buffer instead of truncating them.
bool ResolveInCurrentFolder(std::string& full) {
  const std::string name = GetApplicationName();
  if (name.empty()) return false;
  char buffer[MAX_PATH];
  const DWORD length = GetFullPathNameA(name.c_str(), MAX_PATH, buffer, nullptr);
  if (length == 0 || length > LONGEST_PATH) return false;
  full.assign(buffer, length);
  return true;
}

}  // namespace

std::string GetApplicationName() {
  char buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // A name that filled the whole buffer was cut short; its stem would be wrong.
  if (length == 0 || length >= MAX_PATH) return {};
  return FileStem(std::string_view(buffer, length));
}

void GetProgramPath(std::string& out) {
  out.clear();
  std::string full;
  if (!ResolveInCurrentFolder(full)) return;
  full += ".exe";
  if (full.size() <= LONGEST_PATH) out = full;
}

void GetProgramFolder(std::string& out) {
  std::string full;
  if (ResolveInCurrentFolder(full)) out = RemoveNamePart(full);
  if (!out.empty() && !EndsWithSeparator(out)) out += '/';
}

bool GetSpecialFolder(std::string& out, int folderId) {
  char buffer[MAX_PATH];
  if (!SHGetSpecialFolderPathA(nullptr, buffer, folderId, TRUE)) return false;
  out = buffer;
  return true;
}

bool GetDesktopFolder(std::string& out) { return GetSpecialFolder(out, CSIDL_DESKTOPDIRECTORY); }

std::string GetHistoryFolder() {
  std::string folder;
  if (!GetSpecialFolder(folder, CSIDL_PERSONAL) && !GetSpecialFolder(folder, CSIDL_COMMON_DOCUMENTS))
    folder = "c:";
  return folder + "\\Tarmelo Historia\\";
}
