// The one application object of starter.exe.
#include "app/starter_app.h"

CStarterApp theApp;
