// The one application object of starter.exe.
#include "app/starter_app.h"
#include "deployment.h"
#include "update/publication.h"

namespace {
// Only the real program verifies with the build's key; the test variants of the program choose
// their own (tests/app/test_program_main.cpp).
struct DeploymentKey {
    DeploymentKey() { UpdatePublicKey() = STARTER_UPDATE_PUBLIC_KEY; }
} g_deploymentKey;
}  // namespace

CStarterApp theApp;
