// SetTimer timers. A due timer does not post a message: like WM_PAINT,
// WM_TIMER is made by GetMessage when nothing else waits, and a timer that
// came due several times meanwhile gives one WM_TIMER.
//
// The table has its own mutex because the clock fires due timers without
// the system lock.
#pragma once

#include <optional>

#include "user/kernel_bridge.h"
#include "win16/user.h"

namespace win16::user {

struct MessageQueue;

// The session's timers, as in Win16 a fixed number for all tasks.
constexpr int kMaxTimers = 32;

// A due timer of the queue that matches the filter, as a WM_TIMER message;
// with remove, its due state is consumed.
bool take_timer_message(MessageQueue& queue, MSG* msg, HWND filter, bool remove);
// The earliest time a timer of the queue is due.
std::optional<uint64_t> next_timer_deadline(const MessageQueue& queue);
void kill_window_timers(HWND hwnd);
void kill_queue_timers(const MessageQueue& queue);

} // namespace win16::user
