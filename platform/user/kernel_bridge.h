// The window manager's view of the kernel: tasks, waiting, the clock and
// the debug sink, in the few words the window manager uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kernel/clock.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"

namespace win16::user::kb {

using Task = win16::kernel::Task;

inline void assert_system_lock() {
    kernel::assert_system_lock();
}
inline Task* current() {
    return kernel::current_task();
}
inline HTASK handle(const Task* t) {
    return t ? kernel::task_handle(t) : HTASK();
}
inline Task* find(HTASK h) {
    return kernel::find_task(h);
}
inline void yield() {
    kernel::yield();
}
inline bool wait(std::optional<uint64_t> deadline_us) {
    return kernel::wait_for_work(deadline_us);
}
inline void wake(Task* t) {
    if (t)
        kernel::wake(t);
}
// Any thread, interrupt time too: no lock, no allocation.
inline void wake_from_interrupt(Task* t) {
    if (t)
        kernel::wake_from_interrupt(t);
}
inline uint64_t now_us() {
    return kernel::now_us();
}
inline DWORD now_ms() {
    return kernel::now_ms();
}
inline void debug(std::string_view text) {
    kernel::debug_output(kernel::DebugCategory::User, text);
}

} // namespace win16::user::kb
