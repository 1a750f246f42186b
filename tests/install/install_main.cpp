// The application object of the install test program: the real program with the install job,
// two seams for tests, and the test dispatch (install_dispatch.cpp).
//   STARTER_TEST_PIXEL_FLAGS    stands in for the screen's first pixel format (0x25: hardware,
//                               no OpenGL warning), as in the scripted test program.
//   STARTER_TEST_PRIMARY_URL,   base URLs of the update servers (a loopback test server) in
//   STARTER_TEST_SECONDARY_URL  place of the build's deployment values.
//   STARTER_TEST_UPDATE_PUBLIC_KEY  the publication key to verify with; none without it.
#include <cstdlib>

#include "app/starter_app.h"
#include "update/fetcher.h"
#include "update/publication.h"

namespace {

PixelFormatInfo PixelFormatFromEnvironment() {
    const char* flags = std::getenv("STARTER_TEST_PIXEL_FLAGS");
    return {true, static_cast<std::uint32_t>(std::strtoul(flags, nullptr, 0))};
}

struct TestSeams {
    TestSeams() {
        if (std::getenv("STARTER_TEST_PIXEL_FLAGS")) g_pfnPixelFormatProbe = &PixelFormatFromEnvironment;
        UpdateServers& servers = GetUpdateServers();
        if (const char* url = std::getenv("STARTER_TEST_PRIMARY_URL")) servers.primaryBaseUrl = url;
        if (const char* url = std::getenv("STARTER_TEST_SECONDARY_URL")) servers.secondaryBaseUrl = url;
        if (const char* key = std::getenv("STARTER_TEST_UPDATE_PUBLIC_KEY")) UpdatePublicKey() = key;
    }
} g_seams;

}  // namespace

CStarterApp theApp;
