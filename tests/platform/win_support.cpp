/*
 * Implements the Windows-side helpers for the platform tests: a temporary folder per test,
 * recursive removal, exact-byte reading and writing, extended-length paths, and checks for
 * existence and entry counts. TempFolder creates its folder on construction. On destruction it
 * puts the current folder back and removes the whole tree with RemoveTree. Failures are reported
 * as gtest failures rather than thrown.
 */
#include "win_support.h"

#include <atomic>

#include <gtest/gtest.h>

#include "platform/handles.h"

TempFolder::TempFolder() {
  // Process id plus a counter shared by every TempFolder in the process gives each one its own
  // name, such as "plt1234_0\" then "plt1234_1\"; the atomic keeps threads from taking the same
  // number.
  static std::atomic<int> s_counter{0};
  char current[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, current);
  m_previousCurrent = current;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  m_path = std::string(temp) + "plt" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(s_counter++) + "\\";
  // Clears anything an earlier process with the same id left behind, so the folder starts empty.
  RemoveTree(m_path);
  if (!CreateDirectoryA(m_path.c_str(), nullptr)) ADD_FAILURE() << "cannot create " << m_path;
}

TempFolder::~TempFolder() {
  // Windows will not remove a folder that is a process's current folder, so the one saved at
  // construction is restored before the tree goes.
  SetCurrentDirectoryA(m_previousCurrent.c_str());
  EXPECT_TRUE(RemoveTree(m_path)) << m_path;
}

bool RemoveTree(const std::string& folder) {
  std::string base = folder;
  if (!base.empty() && base.back() != '\\') base += '\\';
  WIN32_FIND_DATAA entry;
  UniqueFindHandle find(FindFirstFileA((base + "*").c_str(), &entry));
  if (find) {
    do {
      const std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      // Subfolders are emptied recursively first, because RemoveDirectoryA removes only empty
      // folders.
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(base + name);
      else
        DeleteFileA((base + name).c_str());
    } while (FindNextFileA(find.get(), &entry));
  }
  // Closes the search before removing the folder it lists.
  find.reset();
  RemoveDirectoryA(base.c_str());
  // The result comes from checking the folder afterwards; failures of the individual delete calls
  // are ignored.
  return !FolderExists(base);
}

std::string ReadBytes(const std::string& path) {
  // Write sharing lets the file be read while another handle still holds it open for writing.
  UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!file) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  std::string bytes;
  char chunk[4096];
  DWORD count = 0;
  while (ReadFile(file.get(), chunk, sizeof chunk, &count, nullptr) && count > 0) bytes.append(chunk, count);
  return bytes;
}

namespace {

void WriteAll(HANDLE opened, const std::string& bytes) {
  // Taking ownership closes the handle on return; a failed open arrives as an invalid handle and
  // shows up as !file.
  UniqueHandle file(opened);
  DWORD written = 0;
  // A short write counts as a failure, as does a failed open or write.
  if (!file || !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size())
    ADD_FAILURE() << "cannot write a test file";
}

}  // namespace

void WriteBytes(const std::string& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file, so only the given bytes remain; share mode 0 keeps
  // other handles out while writing.
  WriteAll(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), bytes);
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  WriteAll(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), bytes);
}

// The "\\?\" prefix turns off the usual path parsing and length limit, so it needs an absolute
// path.
std::wstring ExtendedPath(const std::string& path) { return L"\\\\?\\" + Widen(path); }

bool FolderExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Counts only the folder's direct entries, without recursing; a missing folder gives 0.
int CountEntries(const std::string& folder) {
  std::string base = folder;
  if (!base.empty() && base.back() != '\\') base += '\\';
  WIN32_FIND_DATAA entry;
  UniqueFindHandle find(FindFirstFileA((base + "*").c_str(), &entry));
  int count = 0;
  if (find) {
    do {
      const std::string name = entry.cFileName;
      if (name != "." && name != "..") ++count;
    } while (FindNextFileA(find.get(), &entry));
  }
  return count;
}
