#include "user/input.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>

#include "kernel/process_wide.h"
#include "user/focus.h"
#include "user/geometry.h"
#include "user/hooks.h"
#include "user/keyboard.h"
#include "user/queue.h"
#include "win16/message_params.h"

namespace win16::user {
namespace {

enum class RawKind { Move, Button, Key, Focus, Drop, Placed };

struct RawInput {
    explicit RawInput(RawKind k, int x_ = 0, int y_ = 0) : kind(k), x(x_), y(y_) {}
    RawKind kind;
    int x = 0, y = 0;
    MouseButton button = MouseButton::Left;
    bool down = false;
    int vkey = 0;
    DWORD time = 0;
    std::vector<std::string> files;
    HWND window; // Focus: the window that gained it; Placed: the window moved
};

// Never destroyed: the screen's event thread may still deliver input while
// the process runs its exit handlers, and a queue destroyed before the
// screen closes would take that input into freed memory.
std::deque<RawInput>& system_queue() {
    static auto* q = new std::deque<RawInput>;
    return *q;
}

std::atomic<int32_t> g_cursor{0};

DropHandler& drop_handler() {
    struct Drop;
    return kernel::process_wide<DropHandler, Drop>();
}

struct LastClick {
    HWND hwnd;
    DWORD time = 0;
    int x = -100, y = -100;
    bool valid = false;
};
std::array<LastClick, 3> g_last_click;

void set_cursor_atomic(int x, int y) {
    g_cursor.store(static_cast<int32_t>(point_dword(x, y)));
}

int button_vkey(MouseButton b) {
    switch (b) {
    case MouseButton::Left:
        return VK_LBUTTON;
    case MouseButton::Right:
        return VK_RBUTTON;
    default:
        return VK_MBUTTON;
    }
}

WPARAM mouse_keys() {
    WPARAM k = 0;
    if (key_down(VK_LBUTTON))
        k |= MK_LBUTTON;
    if (key_down(VK_RBUTTON))
        k |= MK_RBUTTON;
    if (key_down(VK_MBUTTON))
        k |= MK_MBUTTON;
    if (key_down(VK_SHIFT))
        k |= MK_SHIFT;
    if (key_down(VK_CONTROL))
        k |= MK_CONTROL;
    return k;
}

void wake_input_target();

Window* mouse_target(const RawInput& e) {
    auto& s = state();
    if (Window* captured = s.capture.get())
        return captured;
    Window* w = window_at(e.x, e.y, false);
    return (w && w != s.desktop) ? w : nullptr;
}

Window* key_target() {
    auto& s = state();
    if (Window* focused = s.focus.get())
        return focused;
    return s.active.get();
}

// Where the event at the head of the system queue goes; null to throw it
// away (nothing there, or a disabled window: also those behind a modal
// dialog, whose owner is disabled).
Window* target_of(const RawInput& e) {
    auto& s = state();
    switch (e.kind) {
    case RawKind::Move:
    case RawKind::Button: {
        Window* w = mouse_target(e);
        if (!w)
            return nullptr;
        if (w != s.capture.get() && !really_enabled(w))
            return nullptr;
        return w;
    }
    case RawKind::Key: {
        Window* w = key_target();
        return (w && really_enabled(w)) ? w : nullptr;
    }
    case RawKind::Focus:
        if (Window* w = e.down ? desktop_focus_window(e.window) : nullptr)
            return w;
        if (Window* w = e.down ? s.inactive_active.get() : nullptr)
            return w;
        return s.active.get();
    case RawKind::Placed: {
        Window* w = find_window(e.window);
        return (w && !w->destroying && !w->is_child()) ? w : nullptr;
    }
    case RawKind::Drop: {
        Window* w = window_at(e.x, e.y, true);
        return (w && w != s.desktop) ? w : nullptr;
    }
    }
    return nullptr;
}

bool make_mouse_message(MessageQueue& q, const RawInput& e, Window* target, MSG* msg, bool remove) {
    auto& s = state();
    const WindowRef self(target);
    HWND hwnd = target->hwnd;
    bool captured = s.capture.get() == target;
    int hit = HTCLIENT;
    if (!captured) {
        hit = static_cast<int16_t>(SendMessage(hwnd, WM_NCHITTEST, 0, point_lparam(e.x, e.y)));
        if (!self.alive())
            return false;
    }
    bool client = hit == HTCLIENT;
    UINT message = WM_MOUSEMOVE;
    if (e.kind == RawKind::Button) {
        int b = static_cast<int>(e.button);
        UINT base = b == 0 ? WM_LBUTTONDOWN : b == 1 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
        message = e.down ? base : base + 1;
        if (e.down && remove) {
            LastClick& lc = g_last_click[b];
            bool dbl_class = target->cls && (target->cls->style & CS_DBLCLKS);
            bool near = std::abs(e.x - lc.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                        std::abs(e.y - lc.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            if (lc.valid && lc.hwnd == hwnd && (dbl_class || !client) && near &&
                e.time - lc.time <= GetDoubleClickTime()) {
                message = base + 2;
                lc.valid = false;
            } else {
                lc = LastClick{hwnd, e.time, e.x, e.y, true};
            }
        }
    }
    if (!client)
        message = message - WM_MOUSEFIRST + WM_NCMOUSEMOVE;
    if (remove) {
        if (e.kind == RawKind::Button)
            update_key_state(button_vkey(e.button), e.down);
        if (e.kind == RawKind::Button && e.down && !captured) {
            Window* top = top_level_of(target);
            if (top && top != s.active.get()) {
                const WindowRef top_ref(top);
                LRESULT r =
                    SendMessage(hwnd, WM_MOUSEACTIVATE, top->hwnd.value, hit_lparam(hit, message));
                if (r != MA_NOACTIVATE && top_ref.alive())
                    activate_window(top, WA_CLICKACTIVE);
                if (r == MA_ACTIVATEANDEAT || !self.alive())
                    return false;
            }
        }
        if (!captured) {
            SendMessage(hwnd, WM_SETCURSOR, hwnd.value, hit_lparam(hit, message));
            if (!self.alive())
                return false;
        }
    }
    (void)q;
    msg->hwnd = hwnd;
    msg->message = message;
    if (client) {
        msg->wParam = mouse_keys();
        msg->lParam = point_lparam(e.x - target->client.left, e.y - target->client.top);
    } else {
        msg->wParam = static_cast<WPARAM>(hit);
        msg->lParam = point_lparam(e.x, e.y);
    }
    msg->time = e.time;
    msg->pt = {static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)};
    return true;
}

void make_key_message(const RawInput& e, Window* target, MSG* msg, bool remove) {
    auto& s = state();
    bool was_down = key_down(e.vkey);
    if (remove)
        update_key_state(e.vkey, e.down);
    bool alt = key_down(VK_MENU);
    bool ctrl = key_down(VK_CONTROL);
    bool sys = (alt && !ctrl) || e.vkey == VK_F10 || e.vkey == VK_MENU || !s.focus.alive();
    msg->hwnd = target->hwnd;
    msg->message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    msg->wParam = static_cast<WPARAM>(e.vkey);
    DWORD info = 1; // repeat count
    if (alt)
        info |= 1u << 29;
    if (!e.down)
        info |= (1u << 30) | (1u << 31);
    else if (was_down)
        info |= 1u << 30; // auto-repeat: the key was down before
    msg->lParam = static_cast<LPARAM>(static_cast<LONG>(info));
    msg->time = e.time;
    msg->pt = cursor_position();
}

bool range_wants(UINT first, UINT last, UINT lo, UINT hi) {
    if (first == 0 && last == 0)
        return true;
    return !(last < lo || first > hi);
}

void push(RawInput e) {
    e.time = kb::now_ms();
    system_queue().push_back(std::move(e));
    wake_input_target();
}

// Wakes the task that must take the head of the system queue. Events for
// no window are thrown away here, or they would stop the queue.
void wake_input_target() {
    auto& q = system_queue();
    while (!q.empty()) {
        Window* w = target_of(q.front());
        if (w && w->queue) {
            kb::wake(w->queue->task);
            return;
        }
        if (q.front().kind == RawKind::Focus)
            state().desktop_focus = q.front().down;
        q.pop_front();
    }
}

} // namespace

void set_drop_handler(DropHandler handler) {
    drop_handler() = std::move(handler);
}

void inject_mouse_move(int x, int y) {
    POINT now = cursor_position();
    if (now.x == x && now.y == y)
        return; // the pointer did not move: no WM_MOUSEMOVE
    set_cursor_atomic(x, y);
    auto& q = system_queue();
    // Moves coalesce: only the latest position matters.
    if (!q.empty() && q.back().kind == RawKind::Move) {
        q.back().x = x;
        q.back().y = y;
        q.back().time = kb::now_ms();
        wake_input_target();
        return;
    }
    push(RawInput(RawKind::Move, x, y));
}

void inject_mouse_button(MouseButton button, bool down, int x, int y) {
    set_cursor_atomic(x, y);
    note_async_key(button_vkey(button), down);
    RawInput e(RawKind::Button, x, y);
    e.button = button;
    e.down = down;
    push(std::move(e));
}

void inject_key(int vkey, bool down) {
    if (vkey <= 0 || vkey > 255)
        return;
    note_async_key(vkey, down);
    RawInput e(RawKind::Key);
    e.vkey = vkey;
    e.down = down;
    push(std::move(e));
}

void inject_desktop_focus(bool focused, HWND window) {
    RawInput e(RawKind::Focus);
    e.down = focused;
    e.window = window;
    auto& s = state();
    if (!target_of(e)) {
        s.desktop_focus = focused; // nothing to tell
        return;
    }
    push(std::move(e));
}

void inject_window_moved(HWND window, int x, int y) {
    RawInput e(RawKind::Placed, x, y);
    e.window = window;
    push(std::move(e));
}

void inject_drop(int x, int y, std::vector<std::string> files) {
    RawInput e(RawKind::Drop, x, y);
    e.files = std::move(files);
    push(std::move(e));
}

POINT cursor_position() {
    return MAKEPOINT(static_cast<DWORD>(g_cursor.load()));
}

bool has_input_for(const MessageQueue& q) {
    auto& sq = system_queue();
    if (sq.empty())
        return false;
    Window* w = target_of(sq.front());
    return w && w->queue.get() == &q;
}

bool take_input_message(MessageQueue& q, MSG* msg, HWND filter, UINT first, UINT last,
                        bool remove) {
    auto& sq = system_queue();
    while (!sq.empty()) {
        RawInput& e = sq.front();
        Window* target = target_of(e);
        if (!target) {
            if (e.kind == RawKind::Focus)
                state().desktop_focus = e.down;
            sq.pop_front();
            continue;
        }
        if (target->queue.get() != &q) {
            // The head belongs to another task: input keeps its order.
            kb::wake(target->queue ? target->queue->task : nullptr);
            return false;
        }
        switch (e.kind) {
        case RawKind::Focus: {
            bool focused = e.down;
            Window* wanted = focused ? desktop_focus_window(e.window) : nullptr;
            sq.pop_front();
            apply_desktop_focus(focused, wanted);
            continue;
        }
        case RawKind::Placed: {
            const int x = e.x, y = e.y;
            sq.pop_front();
            if (target->rect.left != x || target->rect.top != y)
                set_window_pos(target, HWND(), x, y, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            continue;
        }
        case RawKind::Drop: {
            RawInput d = std::move(e);
            sq.pop_front();
            if (const DropHandler& drop = drop_handler())
                drop(target->hwnd, POINT{static_cast<int16_t>(d.x), static_cast<int16_t>(d.y)},
                     d.files);
            continue;
        }
        case RawKind::Key:
            if ((filter && target->hwnd != filter) ||
                !range_wants(first, last, WM_KEYFIRST, WM_KEYLAST))
                return false;
            make_key_message(e, target, msg, remove);
            if (remove)
                sq.pop_front();
            wake_input_target();
            return true;
        case RawKind::Move:
        case RawKind::Button: {
            if ((filter && target->hwnd != filter) ||
                (!range_wants(first, last, WM_MOUSEFIRST, WM_MOUSELAST) &&
                 !range_wants(first, last, WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK)))
                return false;
            RawInput copy = e;
            if (remove)
                sq.pop_front();
            if (make_mouse_message(q, copy, target, msg, remove)) {
                wake_input_target();
                return true;
            }
            if (!remove)
                return false;
            continue;
        }
        }
    }
    return false;
}

} // namespace win16::user

using namespace win16::user;

extern "C" {

void GetCursorPos(LPPOINT point) {
    if (point)
        *point = cursor_position();
}

UINT GetDoubleClickTime() {
    return 500;
}

} // extern "C"
