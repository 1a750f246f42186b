// What the OpenGL capability check decides and what it tells the user; no Windows calls.
#pragma once

#include <cstdint>

// PFD_GENERIC_FORMAT: the pixel format belongs to the system's software renderer.
inline constexpr std::uint32_t kGenericFormatFlag = 0x40;

// True when the screen's first pixel format was described and is the generic software one.
// A format that could not be described is not held against the machine.
bool IsGenericPixelFormat(bool described, std::uint32_t flags);

// The warning shown once per start on such a machine (code page 1250).
extern const char kOpenglWarningText[];
