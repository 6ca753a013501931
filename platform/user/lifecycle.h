// Start and end of the window manager and of each task's part in it.
#pragma once

#include <vector>

#include "user/kernel_bridge.h"
#include "win16/user.h"

namespace win16::user {

// Sets the window manager up on first use: the screen, the desktop window,
// the system classes and the task-exit hook. Needs the system lock.
void ensure_window_manager();

// A task ended: its windows are destroyed, its timers killed and its queue
// closed (tasks waiting for its answers get 0).
void end_task_queue(kb::Task* task);

// The end of the session, once WM_QUERYENDSESSION was asked: WM_ENDSESSION
// to the windows, then every task is told to quit.
void end_session_now(const std::vector<HWND>& top_level);
// From any thread but interrupt time (SIGINT, SIGTERM): a task of its own
// asks WM_QUERYENDSESSION and ends the session whatever the answers, as
// the process is ending anyway.
void request_session_end();
// The screen window's close button: WM_CLOSE to the programs' main windows
// (visible top-level windows without an owner). Holds the system lock.
void request_close_main_windows();

} // namespace win16::user
