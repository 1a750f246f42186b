// How the test programs (the real shell around a test job) tell the test that started them what
// happened: one line per event, appended to the file STARTER_TEST_RESULTS names.
#pragma once

#include <string>

namespace test_files {

// Appends line and a line break to the results file; nothing when no file is named.
void RecordResult(const std::string& line);

}  // namespace test_files
