#include "user/timers.h"

#include <array>
#include <mutex>

#include "kernel/process_wide.h"
#include "user/queue.h"
#include "user/state.h"

namespace win16::user {
namespace {

struct Timer {
    bool used = false;
    HWND hwnd;
    UINT id = 0;
    MessageQueue* queue = nullptr;
    uint64_t interval_us = 0;
    uint64_t due_us = 0;
    TIMERPROC proc = nullptr;
    bool pending = false; // came due, WM_TIMER not yet taken
};

class TimerTable : public kernel::DeadlineSource {
public:
    std::mutex mutex;
    std::array<Timer, kMaxTimers> timers;
    bool registered = false;

    std::optional<uint64_t> next_deadline_us() override {
        std::lock_guard lock(mutex);
        std::optional<uint64_t> next;
        for (const Timer& t : timers)
            if (t.used && !t.pending && (!next || t.due_us < *next))
                next = t.due_us;
        return next;
    }

    void fire(uint64_t now) override {
        std::vector<kb::Task*> to_wake;
        {
            std::lock_guard lock(mutex);
            for (Timer& t : timers)
                if (t.used && !t.pending && t.due_us <= now) {
                    mark_due(t, now);
                    to_wake.push_back(t.queue->task);
                }
        }
        for (kb::Task* task : to_wake)
            kb::wake(task);
    }

    static void mark_due(Timer& t, uint64_t now) {
        t.pending = true;
        // Coalesced: however often it came due, the next one is an interval
        // after the latest due time.
        while (t.due_us <= now)
            t.due_us += t.interval_us;
    }
};

TimerTable& table() {
    return kernel::process_wide<TimerTable>();
}

} // namespace

bool take_timer_message(MessageQueue& queue, MSG* msg, HWND filter, bool remove) {
    auto& tt = table();
    uint64_t now = kb::now_us();
    std::lock_guard lock(tt.mutex);
    for (Timer& t : tt.timers) {
        if (!t.used || t.queue != &queue)
            continue;
        if (filter && t.hwnd != filter)
            continue;
        if (!t.pending && t.due_us <= now)
            TimerTable::mark_due(t, now);
        if (!t.pending)
            continue;
        msg->hwnd = t.hwnd;
        msg->message = WM_TIMER;
        msg->wParam = t.id;
        msg->lParam = reinterpret_cast<LPARAM>(t.proc);
        if (remove) {
            t.pending = false;
            while (t.due_us <= now) // the due times missed meanwhile are one WM_TIMER
                t.due_us += t.interval_us;
        }
        return true;
    }
    return false;
}

std::optional<uint64_t> next_timer_deadline(const MessageQueue& queue) {
    auto& tt = table();
    std::lock_guard lock(tt.mutex);
    std::optional<uint64_t> next;
    for (const Timer& t : tt.timers)
        if (t.used && t.queue == &queue) {
            uint64_t due = t.pending ? 0 : t.due_us;
            if (!next || due < *next)
                next = due;
        }
    return next;
}

void kill_window_timers(HWND hwnd) {
    auto& tt = table();
    std::lock_guard lock(tt.mutex);
    for (Timer& t : tt.timers)
        if (t.used && t.hwnd == hwnd)
            t = Timer{};
}

void kill_queue_timers(const MessageQueue& queue) {
    auto& tt = table();
    std::lock_guard lock(tt.mutex);
    for (Timer& t : tt.timers)
        if (t.used && t.queue == &queue)
            t = Timer{};
}

} // namespace win16::user

using namespace win16::user;
namespace gdi = win16::gdi;
namespace kernel = win16::kernel;

extern "C" {

UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc) {
    MessageQueue* queue = nullptr;
    if (hwnd) {
        Window* w = find_window(hwnd);
        if (!w || w->destroying)
            return 0;
        queue = w->queue.get();
    } else {
        queue = current_queue();
    }
    if (!queue)
        return 0;
    auto& tt = table();
    {
        std::lock_guard lock(tt.mutex);
        Timer* slot = nullptr;
        int index = -1;
        for (int i = 0; i < kMaxTimers; ++i) {
            Timer& t = tt.timers[i];
            // A window's timer with the same id is replaced, not doubled.
            if (hwnd && t.used && t.hwnd == hwnd && t.id == id) {
                slot = &t;
                index = i;
                break;
            }
        }
        if (!slot)
            for (int i = 0; i < kMaxTimers; ++i)
                if (!tt.timers[i].used) {
                    slot = &tt.timers[i];
                    index = i;
                    break;
                }
        if (!slot)
            return 0;
        slot->used = true;
        slot->hwnd = hwnd;
        // Timers without a window get an id of their own, never 0.
        slot->id = hwnd ? id : static_cast<UINT>(index + 1);
        slot->queue = queue;
        slot->interval_us = static_cast<uint64_t>(elapseMs ? elapseMs : 1) * 1000;
        slot->due_us = kb::now_us() + slot->interval_us;
        slot->proc = proc;
        slot->pending = false;
        id = slot->id;
    }
    if (!tt.registered) {
        tt.registered = true;
        kernel::add_deadline_source(&tt);
    }
    kb::wake(queue->task); // its wait deadline moved
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto& tt = table();
    MessageQueue* queue = hwnd ? nullptr : current_queue();
    std::lock_guard lock(tt.mutex);
    for (Timer& t : tt.timers)
        if (t.used && t.hwnd == hwnd && t.id == id && (hwnd || t.queue == queue)) {
            t = Timer{};
            return TRUE;
        }
    return FALSE;
}

DWORD GetTickCount() {
    return kb::now_ms();
}

} // extern "C"
