// A program that registers a main loop from its task. The loop must run on
// the process's main thread and be stopped when the last task has ended; it
// then ends the process with 6 (on the main thread) or 7 (elsewhere).
#include "kernel/scheduler.h"
#include "kernel/session.h"

#include <win16/kernel.h>
#include <win16/module.h>

#include <cstdlib>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

win16::kernel::Task* g_program_task;

void loop(std::stop_token stop) {
    const bool main_thread = syscall(SYS_gettid) == getpid();
    win16::kernel::wake(g_program_task); // the program may end now
    while (!stop.stop_requested())
        Yield(); // a non-task thread: returns at once
    std::_Exit(main_thread ? 6 : 7);
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    g_program_task = win16::kernel::current_task();
    win16::kernel::set_main_loop(loop);
    win16::kernel::wait_for_work();
    return 5; // the process ends with 5 only if the loop never stopped
}

} // namespace

WIN16_MODULE(.kind = WIN16_PROGRAM, .win_main = WinMain);
