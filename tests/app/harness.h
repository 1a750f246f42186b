// Runs the real program (or its scripted-job variant) in a fresh working folder of this prefix.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/driver/driver.h"
#include "tests/support/test_files.h"

namespace harness {

// The shared file helpers, under the names these tests use.
using TempFolder = test_files::ScratchFolder;
using test_files::CopyProgram;
using test_files::Exists;
using test_files::ReadBytes;
using test_files::ReadLines;
using test_files::WriteBytes;

// What the sample game client recorded about its start (empty fields when it did not).
struct ClientRecord {
    std::string args;  // the command line after the program name
    std::string cwd;   // its current folder
};
ClientRecord ReadClientRecord(const std::string& path);

// Windows paths of the programs built with the tests.
std::string StarterExe();
std::string ScriptedExe();
// The real program with a thread start that always fails (tests/app/no_worker_thread.cpp).
std::string ThreadlessExe();
std::string SampleClientExe();

// A named event the scripted job can wait for ("wait <name>" in its script).
class Gate {
public:
    explicit Gate(const std::string& name);
    ~Gate();
    void Open() const { ::SetEvent(m_event); }

private:
    HANDLE m_event;
};

constexpr const char* kProgressTitle = "Instalator Tarmelo Zabaweko";

}  // namespace harness
