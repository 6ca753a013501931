// Work that devices do later: a long message completes when its last byte
// has left the cable; on the virtual clock the multimedia timer's events are
// due the same way.
//
// On the real clock one driver thread runs the due work. On the virtual
// clock the queue is a deadline source of the session clock, so the work
// runs inside the clock's advance() at exactly its virtual time, and tests
// see it deterministically. Either way the work runs at interrupt time:
// without the system lock, on a thread that is not a task.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace win16::mmsystem {

class DeferredQueue {
public:
    using Id = uint64_t;

    // First called from an entry point that holds none of the devices'
    // locks (see deferred.cpp).
    static DeferredQueue& instance();

    // Runs fn at session time due_us (at once if that has passed). Work due
    // at the same time runs in the order it was scheduled.
    Id schedule(uint64_t due_us, std::function<void()> fn);
    // False when the work has run already or is running.
    bool cancel(Id id);

    // Virtual clock: the earliest due time, and running what is due.
    std::optional<uint64_t> next_deadline();
    void run_due(uint64_t now_us);

    ~DeferredQueue();

private:
    DeferredQueue() = default;
    void start_locked();
    void thread_main();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Keyed by (due time, id) so that equal times keep their order.
    std::map<std::pair<uint64_t, Id>, std::function<void()>> m_work;
    Id m_next_id = 1;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace win16::mmsystem
