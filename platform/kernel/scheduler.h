// Tasks and the system lock.
//
// A task is a thread. One system lock makes tasks cooperative: a task runs
// only while it holds the lock and gives it up only at a yield point
// (yield, wait_for_work, the end of the task). The lock is handed on in
// first-come order: a task is in line from the moment it is started or
// woken (not from when its thread gets round to asking), so tasks run in
// the order they were started, and every task that was ready when one
// yields runs before the yielding task runs again.
//
// Interrupt-time threads (the multimedia timer, MIDI driver callbacks) never
// take the system lock; the only call of this header they may make is
// wake_from_interrupt(). Non-task threads that must touch platform state between tasks (the
// display pump, the test harness) hold a SystemLockGuard meanwhile.
//
// Task pointers stay valid for the whole session, also after the task ended
// (wake() of an ended task does nothing); find_task() finds live tasks only.
#pragma once

#include <win16/types.h>

#include <cassert>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace win16::kernel {

class Task;
struct Waiter;

// The task running on the calling thread; null on a non-task thread.
Task* current_task();
HTASK task_handle(const Task* task);
Task* find_task(HTASK task);
const std::string& task_name(const Task* task);
// The instance the task runs (its program's instance), 0 for a bare task.

// Starts body as a new task on a thread of its own; the body runs holding
// the system lock, and the task ends when it returns (its result is the
// task's exit code). Callable from tasks and from non-task threads. Returns 0
// when the task table is full.
HTASK start_task(std::string name, HINSTANCE instance, std::function<int()> body);

// Yield: every other ready task runs before it returns. Returns at once when
// no other task is ready, or on a non-task thread.
void yield();
// Like yield, but lets task run first of all when it is ready.
void directed_yield(Task* task);

// The current task gives up the lock and blocks until wake() was called for
// it since its last wait, or until the session clock reaches deadline_us (in
// virtual mode: until advance() reaches it). Returns at once, keeping the
// lock, when a wake is already pending. Reacquires the lock before it
// returns; true when woken, false when the deadline came first. Must be
// called by a task.
bool wait_for_work(std::optional<uint64_t> deadline_us = std::nullopt);
// Thread-safe; takes the scheduler's own lock, which tasks hold for short
// spells, so it is for tasks and ordinary threads. A wake of a task that is
// not waiting makes its next wait_for_work return at once.
void wake(Task* task);
// The same wake for interrupt time: it takes no lock and allocates nothing.
// It marks the task and rings it (a futex); the task, once it runs, makes
// itself ready and gets in line for the system lock on its own. Inside a
// WakeBatch (wake_batch.h) the ring waits for the end of the batch.
void wake_from_interrupt(Task* task);

// Per-task data of the platform's areas.
enum TaskSlot : int {
    kSlotMessageQueue = 0, // user
    kSlotMmsystem = 1,
    kSlotGdi = 2,
    kSlotSpare = 3,
};
inline constexpr int kTaskSlots = 4;
void* task_data(const Task* task, int slot);
void set_task_data(Task* task, int slot, void* data);

// The size asked for by SetMessageQueue (0 until then).
int message_queue_size(const Task* task);
void set_message_queue_size(Task* task, int size);

// Run in the ending task, holding the lock, after its body returned; in the
// order they were added. The task's global blocks and module references are
// released after every hook has run.
void add_task_exit_hook(std::function<void(Task*)> hook);

// Whether the calling thread holds the system lock: a task that runs, or a
// thread inside a SystemLockGuard.
bool holds_system_lock();
// The platform's shared state (the window manager's, the module registry)
// is touched only under the system lock; builds with assertions check it.
inline void assert_system_lock() {
    assert(holds_system_lock() && "needs the system lock");
}

// Holds the system lock on a non-task thread. On a thread that holds the
// lock already (a task, or an outer guard) it does nothing. Never used at
// interrupt time.
class SystemLockGuard {
public:
    SystemLockGuard();
    ~SystemLockGuard();
    SystemLockGuard(const SystemLockGuard&) = delete;
    SystemLockGuard& operator=(const SystemLockGuard&) = delete;

private:
    std::unique_ptr<Waiter> m_waiter; // null: the thread held the lock already
};

// True once every live task is blocked in wait_for_work with no pending
// wake and no one holds the lock (also when no task lives); false when that
// did not happen within timeout (real time). Called from a non-task thread
// that does not hold the lock.
bool wait_until_idle(std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Blocks the calling non-task thread until the task has ended; its exit code.
// nullopt when the handle names no task (it may have ended already: then
// use the code kept by the caller of start_task).
std::optional<int> wait_for_task(HTASK task);
// Exit code of an ended task, kept for the session.

size_t live_task_count();
// Blocks the calling non-task thread until no task lives.
void wait_for_all_tasks();

} // namespace win16::kernel
