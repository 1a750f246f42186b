/*
 * Decides from the first pixel format's description alone whether the OpenGL warning is due, and
 * holds that warning's text, which CheckOpenGLSupport shows in a message box.
 */
#include "platform/opengl_warning.h"

bool IsGenericPixelFormat(bool described, std::uint32_t flags) {
    return described && (flags & kGenericFormatFlag) != 0;
}

const char kOpenglWarningText[] =
    "      Aby zagrać w nasze gry musisz mieć\n"
    "karte graficzną obsługującą standard OpenGL!\n"
    "Ściągnij aktualny sterownik ze strony producenta,\n"
    "lub zmień karte graficzną na nowszą.\n"
    "Jeśli tego nie zrobisz gry mogą działać wolno.\n"
    "                               Zespół Tarmelo";
