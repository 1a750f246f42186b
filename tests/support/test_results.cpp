/*
 * Appends each line plus '\n' to the file STARTER_TEST_RESULTS names, reopening it per call;
 * binary mode keeps the '\n' untranslated.
 */
#include "tests/support/test_results.h"

#include <cstdio>
#include <cstdlib>

namespace test_files {

void RecordResult(const std::string& line) {
    const char* path = std::getenv("STARTER_TEST_RESULTS");
    if (!path) return;
    if (FILE* file = std::fopen(path, "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

}  // namespace test_files
