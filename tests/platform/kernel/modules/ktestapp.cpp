// A program image for WinExec: it reports its start to KTESTLIB and then
// waits until it is woken (or ends at once when told "quit").
#include "kernel/scheduler.h"
#include "ktestlib.h"

#include <win16/module.h>

namespace {

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmd_line, int) {
    KTESTREPORT(instance, previous, cmd_line);
    if (lstrcmp(cmd_line, "quit") == 0)
        return 3;
    win16::kernel::wait_for_work();
    return 7;
}

const char* const kImports[] = {"KTESTLIB"};

} // namespace

WIN16_MODULE(.kind = WIN16_PROGRAM, .imports = kImports, .win_main = WinMain);
