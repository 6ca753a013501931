// GetMessage and its companions: the order in which a task sees its work.
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>

#include "kernel/process_wide.h"
#include "user/input.h"
#include "user/keyboard.h"
#include "user/paint.h"
#include "user/queue.h"
#include "user/state.h"
#include "user/timers.h"
#include "win16/message_params.h"

namespace win16::user {
namespace {

bool in_range(UINT message, UINT first, UINT last) {
    if (first == 0 && last == 0)
        return true;
    return message >= first && message <= last;
}

bool matches(const MSG& m, HWND filter, UINT first, UINT last) {
    if (filter && m.hwnd != filter)
        return false;
    return in_range(m.message, first, last);
}

void stamp(MessageQueue& q, MSG* msg) {
    q.last_time = msg->time;
    q.last_pos = msg->pt;
}

// One look at the queue, in Win16's order. Sent messages are answered on
// the way and never returned.
bool find_message(MessageQueue& q, MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
    answer_incoming_sends(q);
    take_arrived_posts(q);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it)
        if (matches(*it, filter, first, last)) {
            *msg = *it;
            if (remove) {
                q.posted.erase(it);
                posted_message_removed(q);
            }
            stamp(q, msg);
            return true;
        }
    if (q.quit && in_range(WM_QUIT, first, last)) {
        *msg = MSG{HWND(), WM_QUIT,      static_cast<WPARAM>(q.quit_code),
                   0,      kb::now_ms(), cursor_position()};
        if (remove)
            q.quit = false;
        return true;
    }
    if (take_input_message(q, msg, filter, first, last, remove)) {
        stamp(q, msg);
        return true;
    }
    if (in_range(WM_PAINT, first, last) && take_paint_message(q, msg, filter)) {
        msg->time = kb::now_ms();
        msg->pt = cursor_position();
        return true;
    }
    if (in_range(WM_TIMER, first, last) && take_timer_message(q, msg, filter, remove)) {
        msg->time = kb::now_ms();
        msg->pt = cursor_position();
        stamp(q, msg);
        return true;
    }
    return false;
}

struct RegisteredMessages {
    std::mutex mutex;
    std::map<std::string, UINT> numbers; // upper-cased names
};

RegisteredMessages& registered() {
    return kernel::process_wide<RegisteredMessages>();
}

void wait_for_messages(MessageQueue& q) {
    kb::wait(next_timer_deadline(q));
}

} // namespace

} // namespace win16::user

using namespace win16::user;
namespace gdi = win16::gdi;
namespace kernel = win16::kernel;

extern "C" {

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    MessageQueue* q = current_queue();
    if (!q || !msg)
        return FALSE;
    for (;;) {
        if (find_message(*q, msg, hwnd, first, last, true))
            return msg->message != WM_QUIT;
        wait_for_messages(*q);
    }
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    MessageQueue* q = current_queue();
    if (!q || !msg)
        return FALSE;
    if (find_message(*q, msg, hwnd, first, last, (remove & PM_REMOVE) != 0))
        return TRUE;
    // A program polling with PeekMessage must still let the others run.
    if (!(remove & PM_NOYIELD)) {
        kb::yield();
        if (find_message(*q, msg, hwnd, first, last, (remove & PM_REMOVE) != 0))
            return TRUE;
    }
    return FALSE;
}

BOOL WaitMessage() {
    MessageQueue* q = current_queue();
    if (!q)
        return FALSE;
    MSG m;
    while (!find_message(*q, &m, HWND(), 0, 0, false))
        wait_for_messages(*q);
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg)
        return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return FALSE;
    int ch = character_of_key(msg->wParam);
    if (ch <= 0)
        return FALSE;
    MessageQueue* q = current_queue();
    if (!q)
        return FALSE;
    MSG c = *msg;
    c.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    c.wParam = static_cast<WPARAM>(ch);
    post_to_front(*q, c);
    return TRUE;
}

LONG DispatchMessage(const MSG* msg) {
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, kb::now_ms());
        return 0;
    }
    Window* w = find_window(msg->hwnd);
    if (!w)
        return 0;
    return call_window_proc(w, msg->message, msg->wParam, msg->lParam, Delivery::Posted);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{hwnd, message, wParam, lParam, kb::now_ms(), cursor_position()};
    if (hwnd == HWND_BROADCAST) {
        for (auto& [h, q] : top_level_posting_queues()) {
            m.hwnd = h;
            post_to_queue(*q, m);
        }
        return TRUE;
    }
    if (!hwnd) {
        MessageQueue* q = current_queue();
        return q && post_to_queue(*q, m);
    }
    // At interrupt time too: no lock, no allocation (see queue.h).
    MessageQueue* q = posting_queue_now(hwnd);
    return q && post_to_queue(*q, m);
}

BOOL PostAppMessage(HTASK task, UINT message, WPARAM wParam, LPARAM lParam) {
    kb::Task* t = task ? kb::find(task) : kb::current();
    auto q = queue_of_task(t);
    if (!q)
        return FALSE;
    MSG m{HWND(), message, wParam, lParam, kb::now_ms(), cursor_position()};
    return post_to_queue(*q, m);
}

void PostQuitMessage(int exitCode) {
    MessageQueue* q = current_queue();
    if (!q)
        return;
    q->quit = true;
    q->quit_code = exitCode;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // A receiver may destroy the windows after it.
        for (const WindowRef& w : refs_to(top_level_windows()))
            if (w.alive())
                SendMessage(w.hwnd(), message, wParam, lParam);
        return 0;
    }
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    kb::Task* self = kb::current();
    if (!self) {
        debug_line("SendMessage from outside any task refused");
        return 0;
    }
    if (w->task == self || !w->task)
        return call_window_proc(w, message, wParam, lParam, Delivery::Sent);
    return send_to_other_task(w, message, wParam, lParam);
}

BOOL InSendMessage() {
    MessageQueue* q = current_queue();
    return q && !q->in_send.empty();
}

void ReplyMessage(LRESULT result) {
    MessageQueue* q = current_queue();
    if (!q || q->in_send.empty() || !q->in_send.back())
        return;
    SentMessage* sm = q->in_send.back();
    q->in_send.back() = nullptr;
    sm->result = result;
    sm->done = true;
    kb::wake(sm->sender);
}

DWORD GetMessagePos() {
    MessageQueue* q = current_queue();
    if (!q)
        return 0;
    return win16::point_dword(q->last_pos.x, q->last_pos.y);
}

LONG GetMessageTime() {
    MessageQueue* q = current_queue();
    return q ? static_cast<LONG>(q->last_time) : 0;
}

UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || !*name)
        return 0;
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    auto& r = registered();
    std::lock_guard lock(r.mutex);
    auto it = r.numbers.find(key);
    if (it != r.numbers.end())
        return it->second;
    UINT next = static_cast<UINT>(0xC000 + r.numbers.size());
    if (r.numbers.size() >= 0x4000)
        return 0;
    r.numbers.emplace(key, next);
    return next;
}

} // extern "C"
