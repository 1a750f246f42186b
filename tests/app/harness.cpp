/*
 * Reads the sample client's start record, turns the build's Unix paths of the test programs into
 * Wine paths, and owns the named event behind each Gate.
 */
#include "tests/app/harness.h"

namespace harness {

ClientRecord ReadClientRecord(const std::string& path) {
    ClientRecord record;
    // A later "args=" or "cwd=" line overwrites an earlier one; lines with neither prefix are
    // skipped.
    for (const std::string& line : ReadLines(path)) {
        if (line.rfind("args=", 0) == 0) record.args = line.substr(5);
        if (line.rfind("cwd=", 0) == 0) record.cwd = line.substr(4);
    }
    return record;
}

std::string StarterExe() { return driver::UnixToWinePath(STARTER_EXE); }
std::string ScriptedExe() { return driver::UnixToWinePath(SCRIPTED_EXE); }
std::string ThreadlessExe() { return driver::UnixToWinePath(THREADLESS_EXE); }
std::string SampleClientExe() { return driver::UnixToWinePath(SAMPLE_CLIENT_EXE); }

// Manual-reset and created closed: once opened it stays open for every script that waits on it.
Gate::Gate(const std::string& name) : m_event(::CreateEventA(nullptr, TRUE, FALSE, name.c_str())) {}
Gate::~Gate() { ::CloseHandle(m_event); }

}  // namespace harness
