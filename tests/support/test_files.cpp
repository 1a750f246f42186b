/*
 * Helpers for the Windows tests, built on ANSI Win32 calls. ScratchFolder makes a uniquely named
 * folder under the temp path, and its destructor deletes it recursively through RemoveAll.
 * WriteBytes and CopyProgram first create missing parent folders through CreateFoldersFor. The
 * other helpers read files whole or by line, query attributes, list folders in sorted order,
 * convert ANSI text to UTF-16, and read shortcut fields through the shell's link object. Most
 * failures show up as false, an empty string or an empty vector rather than as an error.
 */
#include "tests/support/test_files.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

#include "platform/handles.h"

namespace test_files {

ScratchFolder::ScratchFolder() {
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    // Shared by every ScratchFolder in the process and bumped atomically, so concurrent
    // constructions get distinct numbers; with the process id, names like
    // "<temp>starter-test-1234-1" also differ between test processes.
    static LONG counter = 0;
    for (;;) {
        m_strPath = std::string(temp) + "starter-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                    std::to_string(::InterlockedIncrement(&counter));
        if (::CreateDirectoryA(m_strPath.c_str(), nullptr)) break;
        // An existing name moves on to the next number; any other error ends the loop with
        // m_strPath naming a folder that was not created.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
}

ScratchFolder::~ScratchFolder() { RemoveAll(m_strPath); }

std::string ScratchFolder::operator/(const std::string& relative) const {
    std::string path = m_strPath + "\\" + relative;
    // Example: relative "a/b.txt" gives Path() + "\a\b.txt".
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

void CreateFoldersFor(const std::string& path) {
    // Starts searching at index 3 to step over the drive root, then creates the prefix before each
    // separator: "C:\a\b\f.txt" creates "C:\a" and then "C:\a\b". The last part has no separator
    // after it, so it is never created. Folders that already exist just make CreateDirectoryA
    // fail, which is ignored.
    for (size_t at = path.find_first_of("\\/", 3); at != std::string::npos; at = path.find_first_of("\\/", at + 1)) {
        ::CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    CreateFoldersFor(path);
    // CREATE_ALWAYS truncates or creates the file, so empty bytes still leave an empty file
    // behind.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // Empty input skips WriteFile; a short write counts as failure.
    const bool ok = bytes.empty() || (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                                  nullptr) && written == bytes.size());
    // The handle is closed even after a failed write, and either failure gives false.
    return ::CloseHandle(file) && ok;
}

std::string ReadBytes(const std::string& path) {
    // The wide sharing lets a file be read while another process still holds it open for writing
    // or deleting.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    // Reads in 64 KiB chunks until ReadFile reports zero bytes (end of file) or fails; a failure
    // part way returns the bytes read so far.
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = ReadBytes(path);
    size_t at = 0;
    // Example: "a\r\n\nb\n" gives "a", "", "b"; a final line break adds no empty last line.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

std::string ShellFolder(int id) {
    // Starts empty so a failed lookup returns ""; TRUE asks the shell to create the folder if it
    // is missing.
    char path[MAX_PATH] = "";
    ::SHGetSpecialFolderPathA(nullptr, path, id, TRUE);
    return path;
}

std::string ProgramFilesFolder() {
    // Left empty if the registry read fails, so the result is then "".
    char value[MAX_PATH] = "";
    DWORD size = sizeof value;
    ::RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", RRF_RT_REG_SZ,
                   nullptr, value, &size);
    return value;
}

bool CopyProgram(const std::string& from, const std::string& to) {
    CreateFoldersFor(to);
    // FALSE lets the copy overwrite an existing target.
    return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    // The "\*" pattern matches every entry, including "." and "..", which are dropped below.
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileA(find, &entry));
    ::FindClose(find);
    // std::sort compares bytes, so the order is case-sensitive.
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveAll(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    // A path that does not exist is left alone.
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(path.c_str());
        return;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return;
    // Children go first because RemoveDirectoryA only removes an empty folder; failures at any
    // level are ignored.
    for (const std::string& name : ListFolder(path)) RemoveAll(path + "\\" + name);
    ::RemoveDirectoryA(path.c_str());
}

std::wstring Widen(const std::string& text) {
    // The buffer holds text.size() UTF-16 units and is cut to the count the call returns, which is
    // 0 (an empty result) on failure.
    std::wstring wide(text.size(), L'\0');
    wide.resize(::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                      static_cast<int>(wide.size())));
    return wide;
}

LinkProperties LoadLink(const std::string& linkPath) {
    LinkProperties properties;
    ::CoInitialize(nullptr);
    ComPtr<IShellLinkA> link;
    ComPtr<IPersistFile> file;
    // Each step runs only if the previous one succeeded; any failure returns loaded false with
    // every string empty.
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.put_void())) ||
        FAILED(file->Load(Widen(linkPath).c_str(), STGM_READ)))
        return properties;
    properties.loaded = true;
    // One INFOTIPSIZE buffer is reused for every field; path and working folder are limited to
    // MAX_PATH characters, and SLGP_RAWPATH keeps the target unexpanded.
    char text[INFOTIPSIZE];
    if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) properties.target = text;
    if (SUCCEEDED(link->GetArguments(text, sizeof text))) properties.arguments = text;
    if (SUCCEEDED(link->GetDescription(text, sizeof text))) properties.description = text;
    if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) properties.workingFolder = text;
    return properties;
}

}  // namespace test_files
