#include "user/input.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>

#include "user/geometry.h"
#include "user/hooks.h"
#include "user/menu/system_menu.h"
#include "user/queue.h"
#include "user/screen.h"
#include "win16/messages.h"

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
// Bit 0x80: down now; bit 0x01: pressed since GetAsyncKeyState last asked.
std::array<std::atomic<uint8_t>, 256> g_async{};
// The key state as of the last input message taken (GetKeyState): 0x80
// down, 0x01 toggled.
std::array<uint8_t, 256> g_keys{};
bool g_swap_buttons = false;
DropHandler g_drop;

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
    if (g_keys[VK_LBUTTON] & 0x80)
        k |= MK_LBUTTON;
    if (g_keys[VK_RBUTTON] & 0x80)
        k |= MK_RBUTTON;
    if (g_keys[VK_MBUTTON] & 0x80)
        k |= MK_MBUTTON;
    if (g_keys[VK_SHIFT] & 0x80)
        k |= MK_SHIFT;
    if (g_keys[VK_CONTROL] & 0x80)
        k |= MK_CONTROL;
    return k;
}

void wake_input_target();

Window* mouse_target(const RawInput& e) {
    auto& s = state();
    if (s.capture && find_window(s.capture->hwnd) == s.capture)
        return s.capture;
    Window* w = window_at(e.x, e.y, false);
    return (w && w != s.desktop) ? w : nullptr;
}

Window* key_target() {
    auto& s = state();
    if (s.focus)
        return s.focus;
    return s.active;
}

// The window to activate when the desktop gives the focus to a top-level
// window: itself, or under a modal dialog the enabled window it owns.
Window* desktop_focus_window(HWND hwnd) {
    Window* w = find_window(hwnd);
    if (!w || w->destroying || w->is_child() || !really_visible(w))
        return nullptr;
    if (w->enabled())
        return w;
    for (Window* t : top_level_windows())
        if (t->visible() && t->enabled() && !t->destroying)
            for (Window* o = t->owner; o; o = o->owner)
                if (o == w)
                    return t;
    return nullptr;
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
        if (w != s.capture && !really_enabled(w))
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
        return e.down ? (s.inactive_active ? s.inactive_active : s.active) : s.active;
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

void update_key_state(int vk, bool down) {
    if (vk <= 0 || vk > 255)
        return;
    if (down) {
        if (!(g_keys[vk] & 0x80))
            g_keys[vk] ^= 0x01;
        g_keys[vk] |= 0x80;
    } else {
        g_keys[vk] &= static_cast<uint8_t>(~0x80);
    }
}

void apply_desktop_focus(bool focused, Window* wanted) {
    auto& s = state();
    if (focused && s.desktop_focus && wanted) {
        if (wanted != s.active)
            activate_window(wanted, WA_ACTIVE);
        return;
    }
    if (focused == s.desktop_focus)
        return;
    s.desktop_focus = focused;
    if (!focused) {
        // Keys held while the screen loses the focus are never released
        // here (Alt of Alt+Tab): forget them.
        for (int vk = 0; vk < 256; ++vk) {
            g_keys[vk] &= 0x01;
            g_async[vk].store(0);
        }
        s.inactive_active = s.active;
        if (s.active)
            activate_window(nullptr, WA_INACTIVE);
    } else {
        Window* w = wanted ? wanted : s.inactive_active;
        s.inactive_active = nullptr;
        if (w && find_window(w->hwnd) == w && really_visible(w))
            activate_window(w, WA_ACTIVE);
    }
}

bool make_mouse_message(MessageQueue& q, const RawInput& e, Window* target, MSG* msg, bool remove) {
    auto& s = state();
    const WindowRef self(target);
    HWND hwnd = target->hwnd;
    bool captured = s.capture == target;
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
            if (top && top != s.active) {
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
    bool was_down = e.vkey > 0 && e.vkey < 256 && (g_keys[e.vkey] & 0x80);
    if (remove)
        update_key_state(e.vkey, e.down);
    bool alt = (g_keys[VK_MENU] & 0x80) != 0;
    bool ctrl = (g_keys[VK_CONTROL] & 0x80) != 0;
    bool sys = (alt && !ctrl) || e.vkey == VK_F10 || e.vkey == VK_MENU || !s.focus;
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
    g_drop = std::move(handler);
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
    if (g_swap_buttons && button != MouseButton::Middle)
        button = button == MouseButton::Left ? MouseButton::Right : MouseButton::Left;
    set_cursor_atomic(x, y);
    int vk = button_vkey(button);
    g_async[vk].store(down ? 0x81 : (g_async[vk].load() & 0x01));
    RawInput e(RawKind::Button, x, y);
    e.button = button;
    e.down = down;
    push(std::move(e));
}

void inject_key(int vkey, bool down) {
    if (vkey <= 0 || vkey > 255)
        return;
    g_async[vkey].store(down ? 0x81 : (g_async[vkey].load() & 0x01));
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

bool system_queue_busy() {
    return !system_queue().empty();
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
            if (g_drop)
                g_drop(target->hwnd, POINT{static_cast<int16_t>(d.x), static_cast<int16_t>(d.y)},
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

int character_of_key(WPARAM vkey) {
    bool shift = (g_keys[VK_SHIFT] & 0x80) != 0;
    bool caps = (g_keys[VK_CAPITAL] & 0x01) != 0;
    bool ctrl = (g_keys[VK_CONTROL] & 0x80) != 0;
    if (vkey >= 'A' && vkey <= 'Z') {
        if (ctrl)
            return static_cast<int>(vkey - 'A' + 1);
        return (shift != caps) ? static_cast<int>(vkey) : static_cast<int>(vkey - 'A' + 'a');
    }
    if (vkey >= '0' && vkey <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? shifted[vkey - '0'] : static_cast<int>(vkey);
    }
    if (vkey >= VK_NUMPAD0 && vkey <= VK_NUMPAD9)
        return static_cast<int>('0' + vkey - VK_NUMPAD0);
    switch (vkey) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return '\b';
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return 27;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case 0xBA:
        return shift ? ':' : ';';
    case 0xBB:
        return shift ? '+' : '=';
    case 0xBC:
        return shift ? '<' : ',';
    case 0xBD:
        return shift ? '_' : '-';
    case 0xBE:
        return shift ? '>' : '.';
    case 0xBF:
        return shift ? '?' : '/';
    case 0xC0:
        return shift ? '~' : '`';
    case 0xDB:
        return shift ? '{' : '[';
    case 0xDC:
        return shift ? '|' : '\\';
    case 0xDD:
        return shift ? '}' : ']';
    case 0xDE:
        return shift ? '"' : '\'';
    default:
        return 0;
    }
}

void activate_window(Window* w, int how) {
    auto& s = state();
    Window* old = s.active;
    if (old == w)
        return;
    if (w && !s.desktop_focus) {
        // The screen window is not focused: remember whom to activate when
        // it is again.
        s.inactive_active = w;
        return;
    }
    kb::Task* old_task = s.active_task;
    kb::Task* new_task = w ? w->task : nullptr;
    s.active = w;
    // Either window may be destroyed by any of the messages below.
    const WindowRef self(w);
    const WindowRef old_ref(old);
    HWND new_hwnd = w ? w->hwnd : HWND();
    const HWND old_hwnd = old_ref.hwnd();
    if (old_ref.alive()) {
        SendMessage(old_hwnd, WM_NCACTIVATE, FALSE, 0);
        if (old_ref.alive())
            SendMessage(old_hwnd, WM_ACTIVATE, WA_INACTIVE, activate_lparam(new_hwnd, false));
    }
    if (s.active != w)
        return; // someone activated another window meanwhile
    if (w && !(top_level_windows().size() && top_level_windows().front() == w))
        set_window_pos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (new_task != old_task) {
        s.active_task = new_task;
        HTASK old_h = kb::handle(old_task), new_h = kb::handle(new_task);
        std::vector<HWND> losing, gaining;
        for (Window* t : top_level_windows()) {
            if (old_task && t->task == old_task)
                losing.push_back(t->hwnd);
            if (new_task && t->task == new_task)
                gaining.push_back(t->hwnd);
        }
        for (HWND h : losing)
            SendMessage(h, WM_ACTIVATEAPP, FALSE, new_h.value);
        for (HWND h : gaining)
            SendMessage(h, WM_ACTIVATEAPP, TRUE, old_h.value);
        (void)old_h;
    }
    if (!w) {
        SetFocus(HWND());
        return;
    }
    if (!self.alive() || s.active != w)
        return;
    SendMessage(new_hwnd, WM_NCACTIVATE, TRUE, 0);
    if (self.alive() && s.active == w)
        SendMessage(new_hwnd, WM_ACTIVATE, static_cast<WPARAM>(how),
                    activate_lparam(old_hwnd, false));
}

namespace {

bool in_subtree(const Window* root, const Window* w) {
    return w && (w == root || is_descendant(root, w));
}

Window* next_to_activate(Window* going) {
    Window* owner = going->owner;
    if (owner && find_window(owner->hwnd) == owner && owner->visible() && owner->enabled() &&
        !owner->destroying)
        return owner;
    for (Window* t : top_level_windows())
        if (t != going && t->visible() && t->enabled() && !t->destroying && t->owner != going)
            return t;
    return nullptr;
}

} // namespace

void window_going_away(Window* w) {
    auto& s = state();
    if (w->destroying)
        menu::drop_system_menu(w->hwnd);
    if (in_subtree(w, s.capture))
        s.capture = nullptr;
    if (s.inactive_active == w)
        s.inactive_active = nullptr;
    if (s.active == w) {
        if (w->destroying) {
            s.active = nullptr; // a destroyed window is told nothing more
            Window* next = next_to_activate(w);
            if (next)
                activate_window(next, WA_ACTIVE);
            else
                s.active_task = nullptr;
        } else {
            activate_window(next_to_activate(w), WA_ACTIVE);
        }
    }
    if (in_subtree(w, s.focus)) {
        // The focus falls back to the parent, so that keys keep reaching the
        // dialog or window around the control instead of nobody.
        Window* heir = w->is_child() ? w->parent : nullptr;
        if (heir && (heir->destroying || find_window(heir->hwnd) != heir))
            heir = nullptr;
        if (w->destroying)
            s.focus = nullptr; // a destroyed window is told nothing more
        SetFocus(heir ? heir->hwnd : HWND());
        // The parent's WM_SETFOCUS may hand the focus straight back (a dialog
        // restoring its saved control): it must not stay on a window going away.
        if (in_subtree(w, s.focus)) {
            if (w->destroying)
                s.focus = nullptr;
            else
                SetFocus(HWND());
        }
    }
}

void window_disabled(Window* w) {
    auto& s = state();
    if (in_subtree(w, s.capture))
        s.capture = nullptr;
    if (in_subtree(w, s.focus))
        SetFocus(HWND());
}

} // namespace win16::user

using namespace win16::user;
namespace gdi = win16::gdi;
namespace kernel = win16::kernel;

extern "C" {

HWND SetActiveWindow(HWND hwnd) {
    Window* w = find_window(hwnd);
    auto& s = state();
    HWND old = s.active ? s.active->hwnd : HWND();
    if (!w || w->is_child() || !w->visible())
        return old;
    activate_window(w, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() {
    auto& s = state();
    return s.active ? s.active->hwnd : HWND();
}

HWND SetFocus(HWND hwnd) {
    auto& s = state();
    Window* w = hwnd ? find_window(hwnd) : nullptr;
    if (hwnd && (!w || w->destroying))
        return HWND(); // the focus must never rest on a window being freed
    const WindowRef self(w);
    if (w) {
        Window* top = top_level_of(w);
        if (top != s.active && s.desktop_focus)
            activate_window(top, WA_ACTIVE);
        if (!self.alive())
            return HWND();
    }
    Window* old = s.focus;
    if (old == w)
        return old ? old->hwnd : HWND();
    s.focus = w;
    HWND old_hwnd = old ? old->hwnd : HWND();
    if (old && find_window(old_hwnd) == old && !old->destroying)
        SendMessage(old_hwnd, WM_KILLFOCUS, hwnd.value, 0);
    if (w && s.focus == w && self.alive())
        SendMessage(hwnd, WM_SETFOCUS, old_hwnd.value, 0);
    return old_hwnd;
}

HWND GetFocus() {
    auto& s = state();
    return s.focus ? s.focus->hwnd : HWND();
}

HWND SetCapture(HWND hwnd) {
    auto& s = state();
    HWND old = s.capture ? s.capture->hwnd : HWND();
    Window* w = find_window(hwnd);
    if (w)
        s.capture = w;
    return old;
}

void ReleaseCapture() {
    state().capture = nullptr;
}

HWND GetCapture() {
    auto& s = state();
    return s.capture ? s.capture->hwnd : HWND();
}

int GetAsyncKeyState(int vkey) {
    if (vkey <= 0 || vkey > 255)
        return 0;
    uint8_t v = g_async[vkey].load();
    // The "pressed since the last call" bit is consumed by asking.
    g_async[vkey].store(static_cast<uint8_t>(v & 0x80));
    int r = (v & 0x80) ? 0x8000 : 0;
    if (v & 0x01)
        r |= 1;
    return static_cast<int16_t>(r);
}

int GetKeyState(int vkey) {
    if (vkey <= 0 || vkey > 255)
        return 0;
    int r = (g_keys[vkey] & 0x80) ? 0x8000 : 0;
    if (g_keys[vkey] & 0x01)
        r |= 1;
    return static_cast<int16_t>(r);
}

void GetCursorPos(LPPOINT point) {
    if (point)
        *point = cursor_position();
}

void SetCursorPos(int x, int y) {
    const DeviceRect screen = state().desktop ? state().desktop->rect : DeviceRect{0, 0, 1, 1};
    x = std::clamp(x, screen.left, screen.right - 1);
    y = std::clamp(y, screen.top, screen.bottom - 1);
    warp_screen_pointer(x, y);
    inject_mouse_move(x, y);
}

BOOL SwapMouseButton(BOOL swap) {
    BOOL old = g_swap_buttons ? TRUE : FALSE;
    g_swap_buttons = swap != 0;
    return old;
}

UINT GetDoubleClickTime() {
    return 500;
}

} // extern "C"
