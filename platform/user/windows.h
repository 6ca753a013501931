// Creating and destroying windows: what the window manager's other parts
// need of it.
#pragma once

#include "user/kernel_bridge.h"

namespace win16::user {

// Destroys the task's top-level windows (and with them their children and
// owned windows), as its end requires. Needs the system lock.
void end_task_windows(kb::Task* task);

} // namespace win16::user
