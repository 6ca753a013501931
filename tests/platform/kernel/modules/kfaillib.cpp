// A library whose entry refuses to load.
#include <win16/kernel.h>
#include <win16/module.h>

// Global, with the same name as KTESTLIB's entry, which the test program
// loads first: the descriptor below must still name this one.
int LibMain(HINSTANCE, WORD, WORD, LPSTR);
int LibMain(HINSTANCE, WORD, WORD, LPSTR) {
    OutputDebugString("KFAILLIB entry");
    return 0;
}

namespace {

int WEP(int) {
    OutputDebugString("KFAILLIB exit");
    return 1;
}

} // namespace

WIN16_MODULE(.kind = WIN16_LIBRARY, .lib_main = LibMain, .wep = WEP);
