// Helpers for the state-file and pack tests under Wine: files held open the way other programs
// hold them, and this test program started again as a child that does one thing.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/driver/driver.h"

namespace state_files_test {

// Opens an existing file as another program would, with the given sharing; the handle closes at
// the end of the scope.
inline driver::Handle HoldOpen(const std::string& path, DWORD access, DWORD sharing) {
    return driver::Handle(CreateFileA(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, 0, nullptr));
}

// This test program, started again with the given environment. A child hook (a static
// initialiser that looks for its variable) does its work and ends the process; should it return,
// the child only lists the tests.
inline driver::Process StartThisProgram(const std::vector<std::pair<std::string, std::string>>& environment) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    driver::StartOptions options;
    options.commandLine = "\"" + std::string(self) + "\" --gtest_list_tests";
    options.environment = environment;
    return driver::Process::Start(options);
}

// The value of an environment variable, empty when it is not set.
inline std::string Environment(const char* name) {
    char value[1024];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

}  // namespace state_files_test
