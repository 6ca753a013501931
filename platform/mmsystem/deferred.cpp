#include "mmsystem/deferred.h"

#include "kernel/clock.h"
#include "kernel/process_wide.h"

#include <chrono>

namespace win16::mmsystem {

namespace {

// Connects the queue to the virtual clock.
class QueueSource final : public kernel::DeadlineSource {
public:
    std::optional<uint64_t> next_deadline_us() override {
        return DeferredQueue::instance().next_deadline();
    }
    void fire(uint64_t now_us) override { DeferredQueue::instance().run_due(now_us); }
};

} // namespace

// Never destroyed: its thread may be running work while the process exits.
// The clock's source is registered here, once: the clock fires sources
// holding its own lock, so registering later, under one of ours, would take
// the two locks in the opposite order.
DeferredQueue& DeferredQueue::instance() {
    static auto* queue = [] {
        auto* created = new DeferredQueue;
        kernel::add_deadline_source(&kernel::process_wide<QueueSource>());
        return created;
    }();
    return *queue;
}

DeferredQueue::~DeferredQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

DeferredQueue::Id DeferredQueue::schedule(uint64_t due_us, std::function<void()> fn) {
    std::unique_lock lock(m_mutex);
    const Id id = m_next_id++;
    m_work.emplace(std::pair{due_us, id}, std::move(fn));
    start_locked();
    lock.unlock();
    m_changed.notify_all();
    return id;
}

void DeferredQueue::start_locked() {
    if (!kernel::is_virtual() && !m_thread.joinable()) {
        m_thread = std::thread([this] { thread_main(); });
    }
}

bool DeferredQueue::cancel(Id id) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_work.begin(); it != m_work.end(); ++it) {
        if (it->first.second == id) {
            m_work.erase(it);
            return true;
        }
    }
    return false;
}

std::optional<uint64_t> DeferredQueue::next_deadline() {
    std::lock_guard lock(m_mutex);
    if (m_work.empty()) {
        return std::nullopt;
    }
    return m_work.begin()->first.first;
}

void DeferredQueue::run_due(uint64_t now_us) {
    // Work that schedules more work for the same moment (a zero-length
    // message, a timer event due again at once) runs in this same pass.
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            if (m_work.empty() || m_work.begin()->first.first > now_us) {
                return;
            }
            fn = std::move(m_work.begin()->second);
            m_work.erase(m_work.begin());
        }
        fn();
    }
}

void DeferredQueue::thread_main() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_work.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const uint64_t due = m_work.begin()->first.first;
        const uint64_t now = kernel::now_us();
        if (due > now) {
            m_changed.wait_for(lock, std::chrono::microseconds(due - now));
            continue;
        }
        lock.unlock();
        run_due(now);
        lock.lock();
    }
}

} // namespace win16::mmsystem
