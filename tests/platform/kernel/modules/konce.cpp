// A program that runs one copy per user: with "wait" it runs until woken,
// otherwise it ends with 3 when it saw a previous instance and 4 when not.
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

WIN16_MODULE(.kind = WIN16_PROGRAM, .win_main = WinMain, .single_instance = true);
