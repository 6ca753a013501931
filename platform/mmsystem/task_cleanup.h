// What a task leaves behind when it ends without closing: its MIDI devices
// are reset and closed (so that the single-client devices are free for the
// next program) and its timer events killed, with no more callbacks into
// the ended task's code.
#pragma once

namespace win16::kernel {
class Task;
}

namespace win16::mmsystem {

using TaskCleanup = void (*)(kernel::Task* task);

// Registers cleanup to run when any task ends; registering the same
// function again does nothing.
void on_task_exit(TaskCleanup cleanup);

} // namespace win16::mmsystem
