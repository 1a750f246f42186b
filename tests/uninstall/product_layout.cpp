/*
 * Test helpers that find the folders the uninstaller works on, then create and delete files,
 * folders and folder links in them, and give each test object a temp folder of its own. Folder
 * links are first made as junctions by writing a mount-point reparse buffer by hand. Under Wine,
 * when that fails, a host `ln -s` is started and its effect is polled, because the process cannot
 * be waited for. RemoveAll walks a folder depth-first but hands every reparse point to
 * RemoveFolderLink, so a link's target is never entered. TempFolder names each folder from the
 * process ID and a counter, and removes it in its destructor.
 */
#include "tests/uninstall/product_layout.h"

#include <windows.h>
#include <shlobj.h>
#include <winioctl.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/registry.h"
#include "tests/driver/driver.h"

namespace layout {
namespace {

std::string SpecialFolder(int id) {
    char buffer[MAX_PATH] = {};
    // With TRUE the folder is created if it is missing; on failure the result is "", which the
    // fixture's SetUp rejects.
    return ::SHGetSpecialFolderPathA(nullptr, buffer, id, TRUE) ? buffer : "";
}

// Without a backslash, find_last_of gives npos and the whole path comes back; "C:\\a\\b" gives
// "C:\\a".
std::string ParentOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// The host path of a Windows path of this prefix; empty outside Wine.
std::string UnixPath(const std::string& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    // The export is looked up at run time, so outside Wine `convert` is null and the result is
    // empty.
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    std::wstring wide(path.size() + 1, L'\0');
    // One wide character per byte is enough room; the count returned includes the terminator, and
    // a failed conversion leaves the string empty.
    wide.resize(::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size())));
    char* unix = convert(wide.c_str());
    if (!unix) return {};
    // The host string is copied before its buffer is released with HeapFree.
    std::string result = unix;
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return result;
}

// The host path of the link itself: the parent converted, the name appended, so that nothing
// resolves the link on the way.
std::string UnixPathOfLink(const std::string& link) {
    const std::string parent = UnixPath(ParentOf(link));
    // For "C:\\x\\link" this gives UnixPath("C:\\x") + "/link"; an unconvertible parent gives "".
    return parent.empty() ? parent : parent + "/" + link.substr(link.find_last_of('\\') + 1);
}

// Wine starts host programs through CreateProcess, but hands back no usable process handle:
// neither their end nor their exit code can be waited for, so the caller's check of the effect
// is polled until it holds.
bool RunHostProgram(std::string commandLine, const std::function<bool()>& done) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    for (HANDLE handle : {info.hProcess, info.hThread})
        if (handle && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    // At most 250 polls of 20 ms, about 5 s; the final call decides the result even after a
    // time-out.
    for (int i = 0; i < 250 && !done(); ++i) ::Sleep(20);
    return done();
}

bool IsLink(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    // Any reparse point counts, whatever its tag.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool MakeJunction(const std::string& link, const std::string& target) {
    // CreateDirectoryA fails on an existing path, so only a folder made here can become a
    // junction.
    if (!::CreateDirectoryA(link.c_str(), nullptr)) return false;
    // BACKUP_SEMANTICS is needed to open a folder, and OPEN_REPARSE_POINT opens the folder itself
    // rather than anything it points at.
    driver::Handle folder(::CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // The mount-point reparse buffer: substitute name "\??\<target>" and print name "<target>",
    // each followed by a zero character.
    std::wstring substitute = L"\\??\\", print;
    // Each byte is widened to one UTF-16 unit of the same value.
    for (const char c : target) print.push_back(static_cast<unsigned char>(c));
    substitute += print;
    const WORD substituteBytes = static_cast<WORD>(substitute.size() * 2);
    const WORD printBytes = static_cast<WORD>(print.size() * 2);
    std::vector<BYTE> buffer(8 + 8 + substituteBytes + 2 + printBytes + 2);
    // Offsets count from byte 16: substitute at 0, print just past the substitute's zero
    // character.
    const WORD fields[] = {0, substituteBytes, static_cast<WORD>(substituteBytes + 2), printBytes};
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    const WORD dataLength = static_cast<WORD>(buffer.size() - 8);
    std::memcpy(&buffer[0], &tag, 4);
    std::memcpy(&buffer[4], &dataLength, 2);
    std::memcpy(&buffer[8], fields, sizeof fields);
    // The zero characters need no writes, since the vector starts zero-filled.
    std::memcpy(&buffer[16], substitute.c_str(), substituteBytes);
    std::memcpy(&buffer[16 + substituteBytes + 2], print.c_str(), printBytes);
    DWORD returned = 0;
    const bool made = folder && ::DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    // The handle is closed before any RemoveDirectoryA, so it cannot block the removal.
    folder.reset();
    // Still a plain empty folder: removing it cannot reach anything else.
    if (!made) ::RemoveDirectoryA(link.c_str());
    return made;
}

}  // namespace

Places LookUpPlaces() {
    Places places;
    ReadRegistryText(HKEY_LOCAL_MACHINE, kProgramFilesKey, kProgramFilesValue, places.programFiles);
    places.desktop = SpecialFolder(CSIDL_DESKTOPDIRECTORY);
    places.programs = SpecialFolder(CSIDL_PROGRAMS);
    places.documents = SpecialFolder(CSIDL_PERSONAL);
    return places;
}

std::string UninstallerProgram() { return driver::UnixToWinePath(UNINSTALL_EXE); }
std::string SampleClientProgram() { return driver::UnixToWinePath(SAMPLE_CLIENT_EXE); }

// The result is ignored, so an existing folder is not an error.
void MakeFolder(const std::string& path) { ::SHCreateDirectoryExA(nullptr, path.c_str(), nullptr); }

bool Exists(const std::string& path) {
    WIN32_FIND_DATAA data;
    const HANDLE found = ::FindFirstFileA(path.c_str(), &data);
    if (found == INVALID_HANDLE_VALUE) return false;
    ::FindClose(found);
    return true;
}

void RemoveAll(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    // A missing path is a no-op, so cleanup may name anything.
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveFolderLink(path);
        return;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(path.c_str());
        return;
    }
    // Names are gathered and the listing closed before recursing, so no find handle stays open
    // during the deletions.
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    const HANDLE listing = ::FindFirstFileA((path + "\\*").c_str(), &data);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            // Skipping "." and ".." keeps the recursion from reaching the folder itself or its
            // parent.
            if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0)
                names.push_back(data.cFileName);
        } while (::FindNextFileA(listing, &data));
        ::FindClose(listing);
    }
    for (const std::string& name : names) RemoveAll(path + "\\" + name);
    ::RemoveDirectoryA(path.c_str());
}

bool UnderWine() {
    // This ntdll export exists only under Wine.
    return ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

bool MakeFolderLink(const std::string& link, const std::string& target) {
    if (MakeJunction(link, target)) return true;
    // The host fallback runs only after the junction failed; outside Wine both paths come back
    // empty and the result is false.
    const std::string from = UnixPath(target), to = UnixPathOfLink(link);
    if (from.empty() || to.empty()) return false;
    return RunHostProgram("Z:\\bin\\ln -s \"" + from + "\" \"" + to + "\"", [&] { return IsLink(link); });
}

bool RemoveFolderLink(const std::string& link) {
    // A path that is not a link is never removed here: the result is true only if nothing is
    // there.
    if (!IsLink(link)) return !Exists(link);
    if (UnderWine()) {
        // Wine's RemoveDirectoryA would act on the target; the host removes the link itself.
        return RunHostProgram("Z:\\bin\\rm -f \"" + UnixPathOfLink(link) + "\"", [&] { return !Exists(link); });
    }
    ::RemoveDirectoryA(link.c_str());
    return !Exists(link);
}

TempFolder::TempFolder() {
    char base[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, base);
    // The counter is shared by every instance in the process, so two instances never try the same
    // name first.
    static int counter = 0;
    // A name already taken, for instance by an earlier process with the same ID, fails
    // CreateDirectoryA, and the next number is tried.
    do {
        m_path = std::string(base) + "uninstall-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                 std::to_string(++counter);
    } while (!::CreateDirectoryA(m_path.c_str(), nullptr));
}

// RemoveAll removes links without entering them, so a link inside never reaches its target.
TempFolder::~TempFolder() { RemoveAll(m_path); }

}  // namespace layout
