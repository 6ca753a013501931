// Message queues: one per task, made on the task's first use of the window
// manager and kept in the task's data slot 0.
//
// Posted messages live behind the queue's own mutex because PostMessage is
// called at interrupt time, without the system lock. Everything else of the
// queue (messages sent by other tasks, the send nesting, the quit flag's
// companions) is touched only with the system lock held.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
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

struct MessageQueue {
    kb::Task* task = nullptr;

    std::mutex posted_mutex;
    std::deque<MSG> posted; // guarded by posted_mutex
    bool alive = true;      // guarded by posted_mutex: the task has not ended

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

// The map from windows to their task's queue that PostMessage consults
// without the system lock.
void register_window_queue(HWND hwnd, std::shared_ptr<MessageQueue> queue, bool top_level);
std::vector<std::pair<HWND, std::shared_ptr<MessageQueue>>> top_level_posting_queues();
void unregister_window_queue(HWND hwnd);
std::shared_ptr<MessageQueue> posting_queue(HWND hwnd);

// Appends to the posted messages (any thread) and wakes the task; false
// when the task has ended.
bool post_to_queue(MessageQueue& queue, const MSG& msg);
// Puts a message in front of the posted ones (TranslateMessage's WM_CHAR).
void post_to_front(MessageQueue& queue, const MSG& msg);

// Answers every message other tasks sent to this task; true if there was
// at least one.
bool answer_incoming_sends(MessageQueue& queue);

// Sends to a window of another task and waits, answering sends meanwhile.
LRESULT send_to_other_task(Window* target, UINT message, WPARAM wParam, LPARAM lParam);

// Wakes every task (windows changed so that painting or input moved).
void wake_task(kb::Task* task);

} // namespace win16::user
