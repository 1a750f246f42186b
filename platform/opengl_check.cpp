#include "platform/opengl_check.h"

#include "platform/handles.h"
#include "platform/opengl_warning.h"
#include "platform/paths.h"

PixelFormatInfo DescribeScreenPixelFormat() {
    PIXELFORMATDESCRIPTOR format{};
    int described = 0;
    {
        ScopedGetDC screen(nullptr);
        if (!screen) return {false, 0};
        // Only the first format is examined: a driver lists its accelerated formats ahead of the
        // system's generic ones.
        described = DescribePixelFormat(screen.get(), 1, sizeof format, &format);
    }
    return {described != 0, described != 0 ? format.dwFlags : 0};
}

bool CheckOpenGLSupport() {
    return CheckOpenGLSupport(DescribeScreenPixelFormat);
}

bool CheckOpenGLSupport(PixelFormatProbe probe) {
    const PixelFormatInfo format = probe();
    if (IsGenericPixelFormat(format.described, format.flags)) {
        MessageBoxA(nullptr, kOpenglWarningText, GetApplicationName().c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    return true;
}
