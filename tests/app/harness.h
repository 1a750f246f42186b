// Runs the real program (or its scripted-job variant) in a fresh working folder of this prefix.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/driver/driver.h"

namespace harness {

// A new empty folder under the prefix's temp folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // The folder's path without a trailing separator.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
// The file's bytes, or an empty text when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);
bool CopyProgram(const std::string& from, const std::string& to);

// What the sample game client recorded about its start (empty fields when it did not).
struct ClientRecord {
    std::string args;  // the command line after the program name
    std::string cwd;   // its current folder
};
ClientRecord ReadClientRecord(const std::string& path);

// Windows paths of the programs built with the tests.
std::string StarterExe();
std::string ScriptedExe();
std::string SampleClientExe();

// A named event the scripted job can wait for ("wait <name>" in its script).
class Gate {
public:
    explicit Gate(const std::string& name);
    ~Gate();
    void Open() const { ::SetEvent(event_); }

private:
    HANDLE event_;
};

constexpr const char* kProgressTitle = "Instalator Tarmelo Zabaweko";

}  // namespace harness
