// Test programs only: when STARTER_TRACE_FILE names a file, trace lines are appended to it, so
// that a test can read what the program traced. A source of the test programs themselves, never
// of starter.exe, whose trace goes to the debugger output alone.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "report/report_channel.h"

namespace {

const char* TraceFile() {
    static const char* const path = std::getenv("STARTER_TRACE_FILE");
    return path;
}

void TraceToFile(const std::string& line) {
    if (FILE* file = std::fopen(TraceFile(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

// Runs before WinMain, so before any thread that could trace.
const bool g_bFileSinkInstalled = [] {
    if (!TraceFile() || !*TraceFile()) return false;
    g_pfnTraceSink = &TraceToFile;
    return true;
}();

}  // namespace
