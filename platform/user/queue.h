// Message queues: one per task, made on the task's first use of the window
// manager and kept in the task's data slot 0.
//
// PostMessage is called from any thread, at interrupt time too (the timer
// and MIDI driver callbacks), so posts arrive through a preallocated ring
// that takes no lock and allocates nothing: its size is what the task asked
// for with SetMessageQueue (the largest Win16 queue, 120, if it never
// asked), and a post to a full queue fails. The task moves what arrived
// into its own list of posted messages when it looks at its queue.
// Everything else of the queue (that list, messages sent by other tasks,
// the send nesting, the quit flag's companions) is touched only by its task
// with the system lock held.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "user/kernel_bridge.h"
#include "win16/user.h"

namespace win16::user {

struct Window;

// A message sent from one task to a window of another: the sender waits on
// it until `done`.
struct SentMessage {
    HWND hwnd;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    kb::Task* sender = nullptr;
    bool done = false;
};

// Posts from any thread to one task: a bounded multi-producer ring with a
// sequence number per slot. Only the queue's task takes.
class PostRing {
public:
    static constexpr int kCapacity = 128; // at least the largest queue, 120

    PostRing();
    // False when the ring is full.
    bool push(const MSG& msg);
    bool take(MSG& msg);

private:
    struct Slot {
        std::atomic<uint64_t> sequence;
        MSG msg;
    };
    Slot m_slots[kCapacity];
    std::atomic<uint64_t> m_write{0};
    uint64_t m_read = 0;
};

struct MessageQueue {
    kb::Task* task = nullptr;

    PostRing arriving;
    // Posted messages not yet removed from the queue, counted against
    // `limit` by the posting side before it pushes.
    std::atomic<int> pending{0};
    std::atomic<int> limit{120};
    std::atomic<bool> alive{true}; // the task has not ended
    std::deque<MSG> posted;        // task only: arrived, in order

    bool quit = false; // PostQuitMessage was called
    int quit_code = 0;

    std::deque<SentMessage*> incoming; // sends from other tasks, not yet taken
    std::vector<SentMessage*> in_send; // sends being answered now, innermost last;
                                       // null once ReplyMessage answered

    DWORD last_time = 0; // GetMessageTime / GetMessagePos of the last message taken
    POINT last_pos{};
};

// The calling task's queue (made on first use), or null on a non-task
// thread.
MessageQueue* current_queue();
std::shared_ptr<MessageQueue> queue_of_task(kb::Task* task);
// The queues of the tasks that live.
std::vector<std::shared_ptr<MessageQueue>> live_queues();

// The map from windows to their task's queue that PostMessage consults
// without the system lock.
void register_window_queue(HWND hwnd, std::shared_ptr<MessageQueue> queue, bool top_level);
std::vector<std::pair<HWND, std::shared_ptr<MessageQueue>>> top_level_posting_queues();
void unregister_window_queue(HWND hwnd);

// Appends to the posted messages (any thread, interrupt time too) and wakes
// the task; false when the task has ended or its queue is full.
bool post_to_queue(MessageQueue& queue, const MSG& msg);
// Puts a message in front of the posted ones (TranslateMessage's WM_CHAR).
void post_to_front(MessageQueue& queue, const MSG& msg);
// The queue's task: moves what was posted into `posted`.
void take_arrived_posts(MessageQueue& queue);
// The queue's task: a posted message was removed from `posted`.
void posted_message_removed(MessageQueue& queue);
// The queue a window's posts go to, without a lock (interrupt time); null
// when the window is not registered.
MessageQueue* posting_queue_now(HWND hwnd);

// Answers every message other tasks sent to this task; true if there was
// at least one.
bool answer_incoming_sends(MessageQueue& queue);

// Sends to a window of another task and waits, answering sends meanwhile.
LRESULT send_to_other_task(Window* target, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace win16::user
