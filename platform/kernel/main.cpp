// main() of every program built with add_win16_program: the session's life.
#include "kernel/session.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// fontconfig hands its caches back only in an exit handler (FcFini), and
// SDL keeps what its subsystems made until SDL_Quit; a program process
// ending as below reaches neither. The test binaries, which end through
// their exit handlers, still have both checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libSDL2\n";
}
#endif

int main(int argc, char** argv) {
    const int code = win16::kernel::run_program_process(argc, argv);
    // Every task has ended and saved what it had to. Threads of the screen
    // and the devices may still be running (a frame being drawn): static
    // destructors would pull their data from under them, so the process
    // ends without them.
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::_Exit(code);
}
