// A program image importing a library whose entry refuses to load.
#include <win16/module.h>

namespace {

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return 9; // never reached
}

const char* const kImports[] = {"KFAILLIB"};

} // namespace

WIN16_MODULE(.kind = WIN16_PROGRAM, .imports = kImports, .win_main = WinMain);
