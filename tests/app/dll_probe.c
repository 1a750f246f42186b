/* The planting test's control: a program without the installer's precautions that loads each
   DLL named on its command line by bare name, as a static import or GDI would. Exit code: how
   many of them loaded. */
#include <windows.h>

int main(int argc, char** argv) {
    int loaded = 0;
    for (int i = 1; i < argc; ++i)
        if (LoadLibraryA(argv[i])) ++loaded;
    return loaded;
}
