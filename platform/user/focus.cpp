#include "user/focus.h"

#include "user/geometry.h"
#include "user/keyboard.h"
#include "user/menu/system_menu.h"
#include "win16/message_params.h"

namespace win16::user {

void activate_window(Window* w, int how) {
    auto& s = state();
    if (s.active.get() == w)
        return;
    // Either window may be destroyed by any of the messages below.
    const WindowRef self(w);
    if (w && !s.desktop_focus) {
        // The screen window is not focused: remember whom to activate when
        // it is again.
        s.inactive_active = self;
        return;
    }
    kb::Task* old_task = s.active_task;
    kb::Task* new_task = w ? w->task : nullptr;
    const WindowRef old_ref = s.active;
    s.active = self;
    HWND new_hwnd = w ? w->hwnd : HWND();
    const HWND old_hwnd = old_ref.hwnd();
    if (old_ref.alive()) {
        SendMessage(old_hwnd, WM_NCACTIVATE, FALSE, 0);
        if (old_ref.alive())
            SendMessage(old_hwnd, WM_ACTIVATE, WA_INACTIVE, activate_lparam(new_hwnd, false));
    }
    if (s.active.get() != w)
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
    if (!self.alive() || s.active.get() != w)
        return;
    SendMessage(new_hwnd, WM_NCACTIVATE, TRUE, 0);
    if (self.alive() && s.active.get() == w)
        SendMessage(new_hwnd, WM_ACTIVATE, static_cast<WPARAM>(how),
                    activate_lparam(old_hwnd, false));
}

namespace {

bool in_subtree(const Window* root, const WindowRef& ref) {
    const Window* w = ref.get();
    return w && (w == root || is_descendant(root, w));
}

HWND handle_of(const WindowRef& ref) {
    return ref.alive() ? ref.hwnd() : HWND();
}

Window* next_to_activate(Window* going) {
    Window* owner = going->owner;
    if (owner && owner->visible() && owner->enabled() && !owner->destroying)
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
    // Capture, activation and focus leave the window before it hears
    // WM_DESTROY; once it is gone, their references read empty by
    // themselves, whatever it took again meanwhile.
    if (in_subtree(w, s.capture))
        s.capture = {};
    if (s.inactive_active.get() == w)
        s.inactive_active = {};
    if (s.active.get() == w) {
        if (w->destroying) {
            s.active = {}; // a destroyed window is told nothing more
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
            s.focus = {}; // a destroyed window is told nothing more
        SetFocus(heir ? heir->hwnd : HWND());
        // The parent's WM_SETFOCUS may hand the focus straight back (a dialog
        // restoring its saved control): it must not stay on a window going away.
        if (in_subtree(w, s.focus)) {
            if (w->destroying)
                s.focus = {};
            else
                SetFocus(HWND());
        }
    }
}

void window_disabled(Window* w) {
    auto& s = state();
    if (in_subtree(w, s.capture))
        s.capture = {};
    if (in_subtree(w, s.focus))
        SetFocus(HWND());
}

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

void apply_desktop_focus(bool focused, Window* wanted) {
    auto& s = state();
    if (focused && s.desktop_focus && wanted) {
        if (wanted != s.active.get())
            activate_window(wanted, WA_ACTIVE);
        return;
    }
    if (focused == s.desktop_focus)
        return;
    s.desktop_focus = focused;
    if (!focused) {
        // Keys held while the screen loses the focus are never released
        // here (Alt of Alt+Tab): forget them.
        forget_held_keys();
        s.inactive_active = s.active;
        if (s.active.alive())
            activate_window(nullptr, WA_INACTIVE);
    } else {
        Window* w = wanted ? wanted : s.inactive_active.get();
        s.inactive_active = {};
        if (w && really_visible(w))
            activate_window(w, WA_ACTIVE);
    }
}

} // namespace win16::user

using namespace win16::user;

extern "C" {

HWND SetActiveWindow(HWND hwnd) {
    Window* w = find_window(hwnd);
    auto& s = state();
    HWND old = handle_of(s.active);
    if (!w || w->is_child() || !w->visible())
        return old;
    activate_window(w, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() {
    return handle_of(state().active);
}

HWND SetFocus(HWND hwnd) {
    auto& s = state();
    Window* w = hwnd ? find_window(hwnd) : nullptr;
    if (hwnd && (!w || w->destroying))
        return HWND(); // the focus must never rest on a window being freed
    const WindowRef self(w);
    if (w) {
        Window* top = top_level_of(w);
        if (top != s.active.get() && s.desktop_focus)
            activate_window(top, WA_ACTIVE);
        if (!self.alive())
            return HWND();
    }
    Window* old = s.focus.get();
    const HWND old_hwnd = old ? old->hwnd : HWND();
    if (old == w)
        return old_hwnd;
    s.focus = self;
    if (old && !old->destroying)
        SendMessage(old_hwnd, WM_KILLFOCUS, hwnd.value, 0);
    if (w && s.focus.get() == w && self.alive())
        SendMessage(hwnd, WM_SETFOCUS, old_hwnd.value, 0);
    return old_hwnd;
}

HWND GetFocus() {
    return handle_of(state().focus);
}

HWND SetCapture(HWND hwnd) {
    auto& s = state();
    const HWND old = handle_of(s.capture);
    if (Window* w = find_window(hwnd))
        s.capture = WindowRef(w);
    return old;
}

void ReleaseCapture() {
    state().capture = {};
}

HWND GetCapture() {
    return handle_of(state().capture);
}

} // extern "C"
