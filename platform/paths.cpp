#include "platform/paths.h"

#include <windows.h>
#include <shlobj.h>

namespace {

// The executable's full path as the system loaded it. The current folder is not consulted: the
// program runs elevated, and whoever starts it chooses the current folder, so a folder of
// someone else's choosing must never decide which marker it reads or which copy it installs.
// Refuses a path that filled the whole buffer, since it was cut short.
bool ResolveExecutable(std::string& full) {
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    if (length == 0 || length > kLongestPath) return false;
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
    ResolveExecutable(out);
}

void GetProgramFolder(std::string& out) {
    std::string full;
    if (ResolveExecutable(full)) out = RemoveNamePart(full);
    if (!out.empty() && !EndsWithSeparator(out)) out += '/';
}

std::string ProgramFolderFile(const char* name) {
    std::string folder;
    GetProgramFolder(folder);
    // A bare name would be looked up in the current folder, the very thing to avoid.
    return folder.empty() ? std::string() : folder + name;
}

bool GetSpecialFolder(std::string& out, int folderId) {
    char buffer[MAX_PATH];
    if (!SHGetSpecialFolderPathA(nullptr, buffer, folderId, TRUE)) return false;
    out = buffer;
    return true;
}

bool GetDesktopFolder(std::string& out) {
    return GetSpecialFolder(out, CSIDL_DESKTOPDIRECTORY);
}

std::string GetHistoryFolder() {
    std::string folder;
    if (!GetSpecialFolder(folder, CSIDL_PERSONAL) && !GetSpecialFolder(folder, CSIDL_COMMON_DOCUMENTS)) folder = "c:";
    return folder + "\\Tarmelo Historia\\";
}
