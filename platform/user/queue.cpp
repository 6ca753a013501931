#include "user/queue.h"
#include "user/posting.h"

#include <mutex>
#include <unordered_map>

#include "kernel/process_wide.h"
#include "kernel/race_marks.h"
#include "user/lifecycle.h"
#include "user/state.h"

namespace win16::user {
namespace {

struct PostingEntry {
    std::shared_ptr<MessageQueue> queue;
    bool top_level = false;
};

// Guards the window-to-queue map and the task-to-queue map: both are read
// by PostMessage and PostAppMessage, which may run at interrupt time.
struct PostingMap {
    std::mutex mutex;
    std::unordered_map<uint16_t, PostingEntry> queues;
    std::unordered_map<kb::Task*, std::shared_ptr<MessageQueue>> tasks;
};

PostingMap& posting_map() {
    return kernel::process_wide<PostingMap>();
}

// The queue of every window by its handle, for PostMessage at interrupt
// time. Queues are never freed (see all_queues), so a pointer read here
// stays valid; a queue whose task ended refuses posts.
std::atomic<MessageQueue*> g_window_queues[0x10000];

// Every queue made in this process, kept for its whole life: a handful per
// session.
std::vector<std::shared_ptr<MessageQueue>>& all_queues() {
    struct AllQueues;
    return kernel::process_wide<std::vector<std::shared_ptr<MessageQueue>>, AllQueues>();
}

void wake_for_post(MessageQueue& queue) {
    // Tasks and the virtual clock (whose "interrupt time" runs inside the
    // clock's advance, for tests) wake the task at once. Any other thread
    // may be at interrupt time, where the scheduler's lock is not to be
    // taken: the task is rung instead and gets in line by itself.
    if (kb::current() || kernel::is_virtual()) {
        kb::wake(queue.task);
        return;
    }
    kb::wake_from_interrupt(queue.task);
}

} // namespace

PostRing::PostRing() {
    for (int i = 0; i < kCapacity; ++i)
        m_slots[i].sequence.store(static_cast<uint64_t>(i), std::memory_order_relaxed);
}

bool PostRing::push(const MSG& msg) {
    uint64_t position = m_write.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = m_slots[position % kCapacity];
        const uint64_t sequence = slot.sequence.load(std::memory_order_acquire);
        if (sequence == position) {
            if (m_write.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                slot.msg = msg;
                // What the poster wrote before posting is the receiver's.
                kernel::race_mark_release(&slot);
                slot.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        } else if (sequence < position) {
            return false;
        } else {
            position = m_write.load(std::memory_order_relaxed);
        }
    }
}

bool PostRing::take(MSG& msg) {
    Slot& slot = m_slots[m_read % kCapacity];
    if (slot.sequence.load(std::memory_order_acquire) != m_read + 1)
        return false;
    kernel::race_mark_acquire(&slot);
    msg = slot.msg;
    slot.sequence.store(m_read + kCapacity, std::memory_order_release);
    ++m_read;
    return true;
}

std::shared_ptr<MessageQueue> queue_of_task(kb::Task* task) {
    if (!task)
        return nullptr;
    auto& m = posting_map();
    {
        std::lock_guard lock(m.mutex);
        auto it = m.tasks.find(task);
        if (it != m.tasks.end())
            return it->second;
    }
    if (kernel::current_task() != task)
        return nullptr; // only a task makes its own queue
    ensure_window_manager();
    auto q = std::make_shared<MessageQueue>();
    q->task = task;
    // Once the process's session is ending, a task that makes its queue
    // (one still starting) finds the quit in it.
    q->quit = kernel::session_ending();
    if (const int size = kernel::message_queue_size(task); size > 0)
        q->limit.store(size);
    {
        std::lock_guard lock(m.mutex);
        m.tasks.emplace(task, q);
        all_queues().push_back(q);
    }
    kernel::set_task_data(task, kernel::kSlotMessageQueue, q.get());
    return q;
}

std::vector<std::shared_ptr<MessageQueue>> live_queues() {
    auto& m = posting_map();
    std::lock_guard lock(m.mutex);
    std::vector<std::shared_ptr<MessageQueue>> queues;
    for (auto& [task, q] : m.tasks)
        queues.push_back(q);
    return queues;
}

MessageQueue* current_queue() {
    kb::Task* t = kb::current();
    if (!t)
        return nullptr;
    if (void* p = kernel::task_data(t, kernel::kSlotMessageQueue))
        return static_cast<MessageQueue*>(p);
    return queue_of_task(t).get();
}

void end_task_queue(kb::Task* task) {
    auto& m = posting_map();
    std::shared_ptr<MessageQueue> q;
    {
        std::lock_guard lock(m.mutex);
        auto it = m.tasks.find(task);
        if (it == m.tasks.end())
            return;
        q = it->second;
        m.tasks.erase(it);
    }
    q->alive.store(false);
    MSG dropped;
    while (q->arriving.take(dropped)) {
    }
    q->posted.clear();
    q->pending.store(0);
    // Tasks waiting for an answer from this one get 0, as from a window that
    // went away.
    for (SentMessage* sm : q->incoming) {
        sm->done = true;
        kb::wake(sm->sender);
    }
    q->incoming.clear();
    kernel::set_task_data(task, kernel::kSlotMessageQueue, nullptr);
}

void register_window_queue(HWND hwnd, std::shared_ptr<MessageQueue> queue, bool top_level) {
    auto& m = posting_map();
    std::lock_guard lock(m.mutex);
    g_window_queues[hwnd.value].store(queue.get());
    m.queues[hwnd.value] = PostingEntry{std::move(queue), top_level};
}

std::vector<std::pair<HWND, std::shared_ptr<MessageQueue>>> top_level_posting_queues() {
    auto& m = posting_map();
    std::lock_guard lock(m.mutex);
    std::vector<std::pair<HWND, std::shared_ptr<MessageQueue>>> out;
    for (auto& [h, e] : m.queues)
        if (e.top_level)
            out.emplace_back(HWND(h), e.queue);
    return out;
}

void unregister_window_queue(HWND hwnd) {
    auto& m = posting_map();
    std::lock_guard lock(m.mutex);
    g_window_queues[hwnd.value].store(nullptr);
    m.queues.erase(hwnd.value);
}

MessageQueue* posting_queue_now(HWND hwnd) {
    return g_window_queues[hwnd.value].load();
}

bool post_to_queue(MessageQueue& queue, const MSG& msg) {
    if (!queue.alive.load())
        return false;
    if (queue.pending.fetch_add(1) >= queue.limit.load()) {
        queue.pending.fetch_sub(1);
        return false; // the queue is full
    }
    if (!queue.arriving.push(msg)) {
        queue.pending.fetch_sub(1);
        return false;
    }
    wake_for_post(queue);
    return true;
}

void post_to_front(MessageQueue& queue, const MSG& msg) {
    if (!queue.alive.load())
        return;
    take_arrived_posts(queue);
    queue.pending.fetch_add(1);
    queue.posted.push_front(msg);
}

void take_arrived_posts(MessageQueue& queue) {
    // SetMessageQueue may have changed the size since the last look.
    if (const int size = kernel::message_queue_size(queue.task); size > 0)
        queue.limit.store(size);
    MSG msg;
    while (queue.arriving.take(msg))
        queue.posted.push_back(msg);
}

void posted_message_removed(MessageQueue& queue) {
    queue.pending.fetch_sub(1);
}

bool answer_incoming_sends(MessageQueue& queue) {
    bool any = false;
    while (!queue.incoming.empty()) {
        SentMessage* sm = queue.incoming.front();
        queue.incoming.pop_front();
        any = true;
        Window* w = find_window(sm->hwnd);
        queue.in_send.push_back(sm);
        LRESULT r =
            w ? call_window_proc(w, sm->message, sm->wParam, sm->lParam, Delivery::Sent) : 0;
        // ReplyMessage answers early and clears the entry: the sender may
        // have gone on and the record, on its stack, may be gone.
        SentMessage* pending = queue.in_send.back();
        queue.in_send.pop_back();
        if (pending) {
            pending->result = r;
            pending->done = true;
            kb::wake(pending->sender);
        }
    }
    return any;
}

LRESULT send_to_other_task(Window* target, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageQueue* own = current_queue();
    std::shared_ptr<MessageQueue> other = target->queue;
    if (!own || !other || !other->alive.load())
        return 0;
    SentMessage sm;
    sm.hwnd = target->hwnd;
    sm.message = message;
    sm.wParam = wParam;
    sm.lParam = lParam;
    sm.sender = own->task;
    other->incoming.push_back(&sm);
    kb::wake(other->task);
    while (!sm.done) {
        // The other task may send back to us while we wait: answer it, or
        // both would wait for ever.
        if (answer_incoming_sends(*own))
            continue;
        if (sm.done)
            break;
        kb::wait(std::nullopt);
    }
    return sm.result;
}

} // namespace win16::user

namespace win16::user::posting {

bool post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessage(hwnd, message, wParam, lParam) != FALSE;
}

bool window_exists(HWND hwnd) {
    // Also asked by threads that are no task (a device opened before any
    // task runs); a task holds the lock already.
    const kernel::SystemLockGuard lock;
    return IsWindow(hwnd) != FALSE;
}

} // namespace win16::user::posting
