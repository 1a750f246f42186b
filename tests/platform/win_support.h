// Helpers for the platform tests that run under Wine.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/test_files.h"

// The name every test expects GetApplicationName to give: this test program's file stem.
inline constexpr char kTestProgramName[] = "platform_win_test";

// A fresh, empty folder under the temp folder, removed with its contents at the end of the
// scope; the current folder is put back too if the test moved it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Ends in "\".
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  std::string m_previousCurrent;
};

// Deletes a folder and everything below it; true when it is gone.
bool RemoveTree(const std::string& folder);

// Exact bytes of a file, read and written in binary.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
void WriteBytes(const std::wstring& path, const std::string& bytes);

// The "\\?\" form of an absolute path, which reaches past MAX_PATH: lets a test make the files
// the code under test must refuse.
std::wstring ExtendedPath(const std::string& path);

using test_files::Widen;

bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);

// Names inside `folder` other than "." and "..".
int CountEntries(const std::string& folder);
