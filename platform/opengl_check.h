// The start-up check for hardware OpenGL.
#pragma once

#include <cstdint>

struct PixelFormatInfo {
    bool described;       // false when DescribePixelFormat failed
    std::uint32_t flags;  // PIXELFORMATDESCRIPTOR::dwFlags when described
};
using PixelFormatProbe = PixelFormatInfo (*)();

// Pixel format 1 of the screen DC; the screen DC is released before returning.
PixelFormatInfo DescribeScreenPixelFormat();

// When the screen's first pixel format is the generic software one, shows the OpenGL warning
// (OK, exclamation icon, no owner, application name as caption) and waits for the user.
// Always true. Main thread, before any window of the program exists.
bool CheckOpenGLSupport();

// The same with the pixel format taken from `probe`, so the warning can be exercised on a
// machine that has hardware OpenGL (or none at all).
bool CheckOpenGLSupport(PixelFormatProbe probe);
