// The multimedia timer.
//
// On the real clock each event has a thread of its own that sleeps to
// absolute deadlines of CLOCK_MONOTONIC with clock_nanosleep, so that
// sleeping never adds up drift, and runs with real-time priority where the
// system allows it. On the virtual clock events are deferred work of the
// session clock and run inside its advance().
#include "kernel/clock.h"
#include "kernel/process_wide.h"
#include "kernel/race_marks.h"
#include "kernel/scheduler.h"
#include "kernel/wake_batch.h"
#include "mmsystem/deferred.h"
#include "mmsystem/interrupt_time.h"
#include "mmsystem/open_handles.h"
#include "mmsystem/settings.h"
#include "mmsystem/task_cleanup.h"
#include "mmsystem/timer_grid.h"
#include "win16/mmsystem.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace win16::mmsystem {

namespace {

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 0xFFFF;

struct TimerEvent {
    UINT id = 0;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    bool periodic = false;
    uint64_t period_us = 0;
    kernel::Task* owner = nullptr;
    std::atomic<bool> killed{false};
    // Set while the callback runs, so that timeKillEvent can wait for a
    // callback in progress (unless the callback kills its own event). Only
    // the killing task waits; the timer thread never does.
    std::atomic<bool> running{false};
    std::atomic<std::thread::id> runner{};
    std::mutex work_mutex;
    DeferredQueue::Id work = 0; // virtual clock: the next scheduled run
};

// Never destroyed: timer threads may still end while the process exits.
OpenHandles<TimerEvent>& events() {
    return kernel::process_wide<OpenHandles<TimerEvent>>();
}

// Runs the callback, for `periods` periods, unless the event was killed;
// false when it is over. `running` is raised before `killed` is looked at
// and timeKillEvent does the reverse, so one of them always sees the other.
bool run_once(TimerEvent& event, uint64_t periods) {
    event.running.store(true);
    if (event.killed.load()) {
        event.running.store(false);
        return false;
    }
    event.runner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    {
        InterruptTime mark;
        // The threads the period's work tells (driver threads, tasks posted
        // to) wake once it is done, each once.
        kernel::WakeBatch batch;
        event.callback(event.id, 0, event.user, static_cast<DWORD_PTR>(periods), 0);
    }
    event.runner.store(std::thread::id(), std::memory_order_relaxed);
    kernel::race_mark_release(&event);
    event.running.store(false);
    return event.periodic && !event.killed.load();
}

void finish(TimerEvent& event) {
    if (!event.killed.exchange(true)) {
        events().remove(event.id);
    }
}

uint64_t monotonic_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void sleep_until_us(uint64_t deadline) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(deadline / 1000000);
    ts.tv_nsec = static_cast<long>(deadline % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void raise_priority() {
    static std::atomic<bool> reported{false};
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (!reported.exchange(true)) {
        midi_debug(error == 0 ? "multimedia timer: real-time priority (SCHED_FIFO)"
                              : std::string("multimedia timer: normal priority (") +
                                    std::strerror(error) + ")");
    }
}

// The grid is counted from timeSetEvent, not from when the thread got going,
// so that its start-up does not shift every period.
void thread_main(std::shared_ptr<TimerEvent> event, uint64_t first_due) {
    raise_priority();
    uint64_t due = first_due;
    for (;;) {
        sleep_until_us(due);
        const GridStep step = grid_step(due, event->period_us, monotonic_us());
        if (!run_once(*event, step.periods)) {
            break;
        }
        due = step.next_due;
    }
    finish(*event);
    // Whoever killed the event is done with it before this thread lets go.
    kernel::race_mark_acquire(event.get());
}

// The id is stored after scheduling, not under the event's lock around it:
// the queue's lock comes after the clock's, which holds it while this runs.
// A stale id only makes a kill's early cancel miss; the run then finds the
// event killed.
void schedule_virtual(const std::shared_ptr<TimerEvent>& event, uint64_t due) {
    std::weak_ptr<TimerEvent> weak = event;
    const DeferredQueue::Id work = DeferredQueue::instance().schedule(due, [weak, due] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        const GridStep step = grid_step(due, self->period_us, kernel::now_us());
        if (run_once(*self, step.periods)) {
            schedule_virtual(self, step.next_due);
        } else {
            finish(*self);
        }
    });
    std::lock_guard lock(event->work_mutex);
    event->work = work;
}

void kill_events_of(kernel::Task* task) {
    events().for_each([task](uint16_t id, const std::shared_ptr<TimerEvent>& event) {
        if (event->owner == task) {
            timeKillEvent(id);
        }
    });
}

// The periods asked for by timeBeginPeriod and not yet ended.
struct Periods {
    std::mutex mutex;
    std::map<UINT, unsigned> counts;
};

Periods& periods() {
    return kernel::process_wide<Periods>();
}

thread_local bool t_interrupt_time = false;

} // namespace

bool in_interrupt_time() {
    return t_interrupt_time;
}

InterruptTime::InterruptTime() : m_outer(t_interrupt_time) {
    t_interrupt_time = true;
}

InterruptTime::~InterruptTime() {
    t_interrupt_time = m_outer;
}

} // namespace win16::mmsystem

using namespace win16::mmsystem;

extern "C" {

MMRESULT timeGetDevCaps(LPTIMECAPS lpTimeCaps, UINT uSize) {
    if (lpTimeCaps == nullptr || uSize < sizeof(TIMECAPS)) {
        return TIMERR_STRUCT;
    }
    lpTimeCaps->wPeriodMin = kPeriodMin;
    lpTimeCaps->wPeriodMax = kPeriodMax;
    return TIMERR_NOERROR;
}

// The timer always runs at its finest resolution here; the periods are
// counted only so that an end without its begin is reported.
MMRESULT timeBeginPeriod(UINT uPeriod) {
    if (uPeriod < kPeriodMin) {
        return TIMERR_NOCANDO;
    }
    std::lock_guard lock(periods().mutex);
    ++periods().counts[uPeriod];
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT uPeriod) {
    std::lock_guard lock(periods().mutex);
    auto it = periods().counts.find(uPeriod);
    if (it == periods().counts.end()) {
        return TIMERR_NOCANDO;
    }
    if (--it->second == 0) {
        periods().counts.erase(it);
    }
    return TIMERR_NOERROR;
}

UINT timeSetEvent(UINT uDelay, UINT /*uResolution*/, LPTIMECALLBACK lpFunction, DWORD_PTR dwUser,
                  UINT uFlags) {
    if (lpFunction == nullptr || uDelay < kPeriodMin || (uFlags & ~TIME_PERIODIC) != 0) {
        return 0;
    }
    DeferredQueue::instance();
    auto event = std::make_shared<TimerEvent>();
    event->callback = lpFunction;
    event->user = dwUser;
    event->periodic = (uFlags & TIME_PERIODIC) != 0;
    event->period_us = static_cast<uint64_t>(uDelay) * 1000;
    event->owner = win16::kernel::current_task();
    if (event->owner != nullptr) {
        on_task_exit(kill_events_of);
    }
    const uint16_t id = events().add(event);
    if (id == 0) {
        return 0;
    }
    event->id = id;
    if (win16::kernel::is_virtual()) {
        schedule_virtual(event, win16::kernel::now_us() + event->period_us);
    } else {
        try {
            std::thread(thread_main, event, monotonic_us() + event->period_us).detach();
        } catch (const std::system_error&) {
            events().remove(id);
            return 0;
        }
    }
    return id;
}

MMRESULT timeKillEvent(UINT uTimerID) {
    auto event = events().find(uTimerID);
    if (!event || event->killed.exchange(true)) {
        return TIMERR_NOCANDO;
    }
    events().remove(uTimerID);
    {
        std::lock_guard lock(event->work_mutex);
        if (event->work != 0) {
            DeferredQueue::instance().cancel(event->work);
        }
    }
    // Wait for a callback that is running now; after this none runs. A
    // killed real-time thread ends at its next wake-up.
    if (event->runner.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
        while (event->running.load()) {
            std::this_thread::yield();
        }
    }
    win16::kernel::race_mark_acquire(event.get());
    win16::kernel::race_mark_release(event.get());
    return TIMERR_NOERROR;
}

DWORD timeGetTime() {
    return win16::kernel::now_ms();
}

} // extern "C"
