// The application object of the update-run test program: the real program, whose job dispatch
// (update_dispatch.cpp) always takes the update-and-launch branch.
#include <cstdint>
#include <cstdlib>

#include "app/starter_app.h"

namespace {
// STARTER_TEST_PIXEL_FLAGS stands in for the screen's first pixel format, so that no OpenGL
// warning stops the run on a display that happens to offer only the software renderer.
PixelFormatInfo PixelFormatFromEnvironment() {
    const char* flags = std::getenv("STARTER_TEST_PIXEL_FLAGS");
    return {true, static_cast<std::uint32_t>(std::strtoul(flags, nullptr, 0))};
}

struct PixelFormatSeam {
    PixelFormatSeam() {
        if (std::getenv("STARTER_TEST_PIXEL_FLAGS")) g_pfnPixelFormatProbe = &PixelFormatFromEnvironment;
    }
} g_seam;
}  // namespace

CStarterApp theApp;
