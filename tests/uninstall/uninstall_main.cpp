// The application object of starter_uninstall: the real program with the uninstall dispatch.
#include <cstdint>
#include <cstdlib>

#include "app/starter_app.h"

namespace {
// STARTER_TEST_PIXEL_FLAGS stands in for the screen's first pixel format, so that the OpenGL
// warning stays away (0x25) whatever the X server offers.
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
