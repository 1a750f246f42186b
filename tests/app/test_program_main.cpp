// The application object of the test variants of the real program (the shell around a job
// dispatch of the test's own: scripted reports, uninstall, update run).
#include <cstdint>
#include <cstdlib>

#include "app/starter_app.h"
#include "platform/file_retry.h"

namespace {
// STARTER_TEST_PIXEL_FLAGS stands in for the screen's first pixel format, so that tests can
// show both outcomes of the OpenGL check on any X server.
PixelFormatInfo PixelFormatFromEnvironment() {
    const char* flags = std::getenv("STARTER_TEST_PIXEL_FLAGS");
    return {true, static_cast<std::uint32_t>(std::strtoul(flags, nullptr, 0))};
}

// STARTER_TEST_RETRY_LIMIT_MS shortens the wait for a file another program holds, so that a
// test can hold one past the bound without waiting ten seconds.
struct TestSeams {
    TestSeams() {
        if (std::getenv("STARTER_TEST_PIXEL_FLAGS")) g_pfnPixelFormatProbe = &PixelFormatFromEnvironment;
        if (const char* limit = std::getenv("STARTER_TEST_RETRY_LIMIT_MS")) {
            g_dwFileRetryLimitMs = std::strtoul(limit, nullptr, 10);
        }
    }
} g_seams;
}  // namespace

CStarterApp theApp;
