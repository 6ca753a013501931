// A program that never comes back to a message loop: with "wait" it waits
// until the process ends, which only the session's limit can bring about.
#include "kernel/scheduler.h"

#include <win16/kernel.h>
#include <win16/module.h>

namespace {

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    for (;;)
        win16::kernel::wait_for_work();
}

} // namespace

WIN16_MODULE(.kind = WIN16_PROGRAM, .win_main = WinMain);
