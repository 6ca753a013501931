#include "kernel/scheduler.h"

#include "kernel/clock.h"
#include "kernel/internal.h"
#include "kernel/objects.h"
#include "kernel/process_wide.h"
#include "kernel/session.h"
#include "kernel/wake_batch.h"

#include <win16/kernel.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace win16::kernel {

// One thread's place in the queue for the system lock.
struct Waiter {
    std::condition_variable cv;
};

class Task {
public:
    enum class State { Ready, Running, Waiting, Ended };

    Waiter waiter;
    KernelHandle handle{this}; // unlisted when the task ends
    std::string name;
    HINSTANCE instance;
    std::function<int()> body;
    State state = State::Ready;
    bool wake_pending = false;
    bool timed_out = false;
    bool queued = false; // put in line for the lock by whoever made it ready
    std::optional<uint64_t> deadline;
    // A waiting task sleeps on `signal`: whoever changes its state or
    // wakes it from interrupt time counts it up and wakes the futex.
    std::atomic<uint32_t> signal{0};
    std::atomic<bool> interrupt_wake{false}; // wake_from_interrupt, not yet seen
    void* data[kTaskSlots] = {};
    int queue_size = 0;
    std::optional<int> exit_code;
};

namespace {

struct Scheduler {
    std::mutex mutex;          // guards everything below; never the system lock itself
    Waiter* owner = nullptr;   // holder of the system lock
    std::deque<Waiter*> ready; // waiting for the lock, first come first served
    std::condition_variable changed;
    // Told only when a task ends: waiting for that, a thread is not woken by
    // every hand-over of the lock, as it would be on `changed`.
    std::condition_variable ended;
    std::vector<std::unique_ptr<Task>> tasks; // every task of the session
    size_t live = 0;
    std::vector<std::function<void(Task*)>> exit_hooks;
};

Scheduler& sched() {
    // Never destroyed: task threads may outlive static destruction.
    return process_wide<Scheduler>();
}

thread_local Task* t_task = nullptr;
thread_local Waiter* t_holding = nullptr;

void ring_signal(Task* t) {
    t->signal.fetch_add(1);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&t->signal), FUTEX_WAKE_PRIVATE, 1, nullptr,
            nullptr, 0);
}

void ring_signal_of(void* task) {
    ring_signal(static_cast<Task*>(task));
}

// Sleeps until `signal` moves from `seen` (or a spurious return); false when
// the deadline (the session clock's, real time) passed first.
bool wait_signal(Task* t, uint32_t seen, const uint64_t* deadline_us) {
    timespec until{};
    const timespec* timeout = nullptr;
    if (deadline_us) {
        const auto since_epoch = session_time_point(*deadline_us).time_since_epoch();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
        until.tv_sec = static_cast<time_t>(ns / 1000000000);
        until.tv_nsec = static_cast<long>(ns % 1000000000);
        timeout = &until;
    }
    // The steady clock is CLOCK_MONOTONIC, the futex's clock for an
    // absolute bitset wait.
    const long r =
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&t->signal), FUTEX_WAIT_BITSET_PRIVATE, seen,
                timeout, nullptr, FUTEX_BITSET_MATCH_ANY);
    return !(r != 0 && errno == ETIMEDOUT);
}

void acquire(std::unique_lock<std::mutex>& lock, Waiter& w) {
    Scheduler& s = sched();
    if (!s.owner && s.ready.empty()) {
        s.owner = &w;
    } else {
        s.ready.push_back(&w);
        w.cv.wait(lock, [&] { return s.owner == &w; });
    }
    t_holding = &w;
}

void hand_on(std::unique_lock<std::mutex>&) {
    Scheduler& s = sched();
    t_holding = nullptr;
    if (!s.ready.empty()) {
        s.owner = s.ready.front();
        s.ready.pop_front();
        s.owner->cv.notify_one();
    } else {
        s.owner = nullptr;
    }
    s.changed.notify_all();
}

// Makes a waiting (or new) task ready: in line for the lock at once, so
// that a yield right after a wake already lets it run.
void make_ready_locked(Task* t) {
    Scheduler& s = sched();
    t->state = Task::State::Ready;
    t->queued = true;
    if (!s.owner && s.ready.empty())
        s.owner = &t->waiter;
    else
        s.ready.push_back(&t->waiter);
    t->waiter.cv.notify_one();
    ring_signal(t);
}

// The ready task takes the lock: granted already, or in line, or (after a
// timeout of its own) getting in line now.
void take_lock_when_ready(std::unique_lock<std::mutex>& lock, Task* t) {
    Scheduler& s = sched();
    if (t->queued) {
        t->waiter.cv.wait(lock, [&] { return s.owner == &t->waiter; });
        t_holding = &t->waiter;
        t->queued = false;
    } else {
        acquire(lock, t->waiter);
    }
    t->state = Task::State::Running;
}

bool idle_locked() {
    Scheduler& s = sched();
    if (s.owner || !s.ready.empty())
        return false;
    for (const auto& t : s.tasks) {
        if (t->state == Task::State::Ended)
            continue;
        if (t->state != Task::State::Waiting || t->wake_pending || t->timed_out ||
            t->interrupt_wake.load())
            return false;
    }
    return true;
}

struct TaskDeadlines final : DeadlineSource {
    std::optional<uint64_t> next_deadline_us() override {
        Scheduler& s = sched();
        std::lock_guard lock(s.mutex);
        std::optional<uint64_t> earliest;
        for (const auto& t : s.tasks) {
            if (t->state == Task::State::Waiting && t->deadline &&
                (!earliest || *t->deadline < *earliest))
                earliest = t->deadline;
        }
        return earliest;
    }
    void fire(uint64_t now) override {
        Scheduler& s = sched();
        std::lock_guard lock(s.mutex);
        for (const auto& t : s.tasks) {
            if (t->state == Task::State::Waiting && t->deadline && *t->deadline <= now) {
                t->timed_out = true;
                make_ready_locked(t.get());
            }
        }
        s.changed.notify_all();
    }
};

void run_task(Task* task) {
    Scheduler& s = sched();
    t_task = task;
    {
        std::unique_lock lock(s.mutex);
        take_lock_when_ready(lock, task);
    }
    int code = 0;
    try {
        code = task->body();
    } catch (const std::exception& e) {
        debug_output(DebugCategory::Kernel,
                     "task " + task->name + " ended by an exception: " + e.what());
        code = -1;
    } catch (...) {
        debug_output(DebugCategory::Kernel, "task " + task->name + " ended by an exception");
        code = -1;
    }
    std::vector<std::function<void(Task*)>> hooks;
    {
        std::lock_guard lock(s.mutex);
        hooks = s.exit_hooks;
    }
    for (auto& hook : hooks)
        hook(task);
    release_task_modules(task);
    free_task_blocks(task);
    {
        std::unique_lock lock(s.mutex);
        task->exit_code = code;
        task->state = Task::State::Ended;
        task->body = nullptr;
        --s.live;
        task->handle.unlist();
        s.ended.notify_all();
        hand_on(lock);
    }
    t_task = nullptr;
}

} // namespace

DeadlineSource* task_deadline_source() {
    return &process_wide<TaskDeadlines>();
}

Task* current_task() {
    return t_task;
}

HTASK task_handle(const Task* task) {
    return task ? task->handle.get() : HTASK();
}

Task* find_task(HTASK task) {
    return find_as<Task>(task.value);
}

const std::string& task_name(const Task* task) {
    struct NoTask;
    return task ? task->name : process_wide<const std::string, NoTask>();
}

HTASK start_task(std::string name, HINSTANCE instance, std::function<int()> body) {
    boot_session();
    Scheduler& s = sched();
    auto owned = std::make_unique<Task>();
    if (!owned->handle)
        return HTASK();
    Task* task = owned.get();
    task->name = std::move(name);
    task->instance = instance;
    task->body = std::move(body);
    {
        std::lock_guard lock(s.mutex);
        s.tasks.push_back(std::move(owned));
        ++s.live;
        // In line from the start: tasks run in the order they were started.
        make_ready_locked(task);
    }
    std::thread(run_task, task).detach();
    return task->handle.get();
}

void yield() {
    Task* t = t_task;
    if (!t)
        return;
    Scheduler& s = sched();
    std::unique_lock lock(s.mutex);
    if (s.ready.empty())
        return;
    t->state = Task::State::Ready;
    s.ready.push_back(&t->waiter);
    hand_on(lock);
    t->waiter.cv.wait(lock, [&] { return s.owner == &t->waiter; });
    t_holding = &t->waiter;
    t->state = Task::State::Running;
}

void directed_yield(Task* task) {
    if (task && task != t_task) {
        Scheduler& s = sched();
        std::lock_guard lock(s.mutex);
        auto it = std::find(s.ready.begin(), s.ready.end(), &task->waiter);
        if (it != s.ready.end()) {
            s.ready.erase(it);
            s.ready.push_front(&task->waiter);
        }
    }
    yield();
}

bool wait_for_work(std::optional<uint64_t> deadline_us) {
    Task* t = t_task;
    if (!t)
        return false;
    Scheduler& s = sched();
    std::unique_lock lock(s.mutex);
    if (t->wake_pending || t->interrupt_wake.exchange(false)) {
        t->wake_pending = false;
        return true;
    }
    if (deadline_us && *deadline_us <= now_us())
        return false;
    t->state = Task::State::Waiting;
    t->deadline = deadline_us;
    t->timed_out = false;
    hand_on(lock);
    // On the virtual clock the clock's advance() times the task out.
    const uint64_t* real_deadline = deadline_us && !is_virtual() ? &*deadline_us : nullptr;
    while (t->state == Task::State::Waiting) {
        // The mark is set before the signal moves: seen either way.
        const uint32_t seen = t->signal.load();
        if (t->interrupt_wake.load()) {
            // Woken from interrupt time, which could not touch the line for
            // the lock: the task gets in line itself.
            t->state = Task::State::Ready;
            break;
        }
        lock.unlock();
        const bool in_time = wait_signal(t, seen, real_deadline);
        lock.lock();
        if (!in_time && t->state == Task::State::Waiting) {
            t->timed_out = true;
            t->state = Task::State::Ready;
        }
    }
    take_lock_when_ready(lock, t);
    t->deadline.reset();
    t->timed_out = false;
    const bool woken = t->wake_pending || t->interrupt_wake.exchange(false);
    t->wake_pending = false;
    return woken;
}

void wake(Task* task) {
    if (!task)
        return;
    Scheduler& s = sched();
    std::lock_guard lock(s.mutex);
    if (task->state == Task::State::Ended)
        return;
    task->wake_pending = true;
    if (task->state == Task::State::Waiting)
        make_ready_locked(task);
    s.changed.notify_all();
}

void wake_from_interrupt(Task* task) {
    if (!task)
        return;
    task->interrupt_wake.store(true);
    ring_after_batch(ring_signal_of, task);
}

void* task_data(const Task* task, int slot) {
    if (!task || slot < 0 || slot >= kTaskSlots)
        return nullptr;
    return task->data[slot];
}

void set_task_data(Task* task, int slot, void* data) {
    if (task && slot >= 0 && slot < kTaskSlots)
        task->data[slot] = data;
}

int message_queue_size(const Task* task) {
    return task ? task->queue_size : 0;
}

void set_message_queue_size(Task* task, int size) {
    if (task)
        task->queue_size = size;
}

void add_task_exit_hook(std::function<void(Task*)> hook) {
    Scheduler& s = sched();
    std::lock_guard lock(s.mutex);
    s.exit_hooks.push_back(std::move(hook));
}

bool holds_system_lock() {
    return t_holding != nullptr;
}

SystemLockGuard::SystemLockGuard() {
    if (t_holding)
        return;
    Scheduler& s = sched();
    m_waiter = std::make_unique<Waiter>();
    std::unique_lock lock(s.mutex);
    acquire(lock, *m_waiter);
}

SystemLockGuard::~SystemLockGuard() {
    if (!m_waiter)
        return;
    Scheduler& s = sched();
    std::unique_lock lock(s.mutex);
    hand_on(lock);
}

bool wait_until_idle(std::chrono::milliseconds timeout) {
    Scheduler& s = sched();
    std::unique_lock lock(s.mutex);
    return s.changed.wait_for(lock, timeout, idle_locked);
}

std::optional<int> wait_for_task(HTASK handle) {
    Scheduler& s = sched();
    std::unique_lock lock(s.mutex);
    // The latest task of that handle (handles are reused only much later).
    Task* task = nullptr;
    for (const auto& t : s.tasks) {
        if (t->handle.get() == handle)
            task = t.get();
    }
    if (!task)
        return std::nullopt;
    s.ended.wait(lock, [&] { return task->state == Task::State::Ended; });
    return task->exit_code;
}

size_t live_task_count() {
    Scheduler& s = sched();
    std::lock_guard lock(s.mutex);
    return s.live;
}

void wait_for_all_tasks() {
    Scheduler& s = sched();
    std::unique_lock lock(s.mutex);
    s.ended.wait(lock, [&] { return s.live == 0; });
}

} // namespace win16::kernel

// Win16 calls of this area.

BOOL Yield() {
    win16::kernel::yield();
    return TRUE;
}

HTASK GetCurrentTask() {
    return win16::kernel::task_handle(win16::kernel::current_task());
}

BOOL IsTask(HTASK task) {
    return win16::kernel::find_task(task) != nullptr;
}

BOOL SetMessageQueue(int size) {
    // Win16 queues hold at most 120 messages.
    if (size < 1 || size > 120)
        return FALSE;
    win16::kernel::Task* task = win16::kernel::current_task();
    if (!task)
        return FALSE;
    win16::kernel::set_message_queue_size(task, size);
    return TRUE;
}
