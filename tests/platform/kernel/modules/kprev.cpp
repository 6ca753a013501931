// One program, built both as an executable and as a program image: with
// "wait" it runs until woken, otherwise its exit code tells whether it saw a
// previous instance (3) or not (4). Built with KPREV_ONE_COPY it runs one
// copy per user.
#include "kernel/scheduler.h"

#include <win16/kernel.h>
#include <win16/module.h>

namespace {

int WinMain(HINSTANCE, HINSTANCE previous, LPSTR cmd_line, int) {
    if (lstrcmp(cmd_line, "wait") == 0) {
        win16::kernel::wait_for_work();
        return 0;
    }
    return previous ? 3 : 4;
}

} // namespace

#ifdef KPREV_ONE_COPY
WIN16_MODULE(.kind = WIN16_PROGRAM, .win_main = WinMain, .single_instance = true);
#else
WIN16_MODULE(.kind = WIN16_PROGRAM, .win_main = WinMain);
#endif
