// Creating and destroying windows, their words and longs, texts and the
// questions about the window tree.
#include "user/windows.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "user/classes.h"
#include "user/focus.h"
#include "user/geometry.h"
#include "user/input.h"
#include "user/lifecycle.h"
#include "user/nonclient.h"
#include "user/paint.h"
#include "user/procs.h"
#include "user/queue.h"
#include "user/state.h"
#include "user/timers.h"
#include "win16/message_params.h"
#include "win16/user_menus.h"

namespace win16::user {
namespace {

int g_default_position = 0;

void link_child(Window* parent, Window* w) {
    // Top-level windows start on top; children go below their siblings, so
    // that the first control of a dialog is the first child.
    if (parent == state().desktop)
        parent->children.insert(parent->children.begin(), w);
    else
        parent->children.push_back(w);
}

void unlink_child(Window* w) {
    if (!w->parent)
        return;
    auto& c = w->parent->children;
    c.erase(std::remove(c.begin(), c.end(), w), c.end());
}

void send_parent_notify(Window* w, WORD event) {
    if (!w->is_child() || (w->ex_style & WS_EX_NOPARENTNOTIFY))
        return;
    const LPARAM lp = parentnotify_lparam(w->hwnd, w->id);
    for (Window* p = w->parent; p && p != state().desktop; p = p->parent) {
        const WindowRef parent(p); // its answer may destroy it
        SendMessage(p->hwnd, WM_PARENTNOTIFY, event, lp);
        if (!parent.alive() || !p->is_child() || (p->ex_style & WS_EX_NOPARENTNOTIFY))
            break;
    }
}

void finish_destroy(Window* w) {
    kill_window_timers(w->hwnd);
    unregister_window_queue(w->hwnd);
    unlink_child(w);
    // A window it owns that outlives it (one whose own destruction was under
    // way when this one went) is owned by nobody from now on.
    for (Window* t : top_level_windows())
        if (t->owner == w)
            t->owner = nullptr;
    if (w->cls)
        --w->cls->windows;
    release_window_handle(w);
}

// WM_DESTROY to the window, then its children's destruction, then
// WM_NCDESTROY: Windows' order.
void destroy_tree(Window* w) {
    const WindowRef self(w);
    w->destroying = true;
    window_going_away(w);
    SendMessage(self.hwnd(), WM_DESTROY, 0, 0);
    if (!self.alive())
        return;
    // Any child may be gone by the time its turn comes: the WM_DESTROY of
    // an earlier one may destroy its siblings.
    for (const WindowRef& c : refs_to(w->children))
        if (Window* child = c.get(); child && !child->destroying)
            destroy_tree(child);
    SendMessage(self.hwnd(), WM_NCDESTROY, 0, 0);
    if (Window* still = self.get()) {
        // A top-level window's menu goes with it.
        if (!still->is_child() && still->id && IsMenu(HMENU(still->id)))
            DestroyMenu(HMENU(still->id));
        finish_destroy(still);
    }
}

int default_size(int screen) {
    return screen * 3 / 4;
}

Window* create_window(DWORD ex_style, LPCSTR class_name, LPCSTR name, DWORD style, int x, int y,
                      int width, int height, HWND parent_hwnd, HMENU menu, HINSTANCE instance,
                      LPVOID param) {
    ensure_window_manager();
    auto& s = state();
    WindowClass* cls = find_class(class_name, instance);
    if (!cls) {
        debug_line(std::string("CreateWindow: no class ") +
                   (IS_INTRESOURCE(class_name) ? "#atom" : class_name));
        return nullptr;
    }
    Window* parent = s.desktop;
    Window* owner = nullptr;
    if (style & WS_CHILD) {
        parent = find_window(parent_hwnd);
        if (!parent)
            return nullptr;
    } else if (parent_hwnd) {
        owner = top_level_of(find_window(parent_hwnd));
    }
    if (!(style & (WS_CHILD | WS_POPUP)))
        style |= WS_CAPTION | WS_CLIPSIBLINGS; // overlapped windows always have a caption

    int sw = s.desktop->rect.width(), sh = s.desktop->rect.height();
    if (x == CW_USEDEFAULT) {
        if (style & WS_CHILD) {
            x = y = 0;
        } else {
            x = y = 24 * (g_default_position++ % 8);
        }
    }
    if (width == CW_USEDEFAULT) {
        width = (style & WS_CHILD) ? 0 : default_size(sw);
        height = (style & WS_CHILD) ? 0 : default_size(sh);
    }
    width = std::max(width, 0);
    height = std::max(height, 0);

    auto wp = std::make_unique<Window>();
    Window* w = wp.get();
    w->cls = cls;
    w->task = kb::current();
    w->queue = queue_of_task(w->task);
    w->parent = parent;
    w->owner = owner;
    w->style = style & ~WS_VISIBLE;
    w->ex_style = ex_style;
    w->id = menu.value;
    w->instance = instance;
    w->proc = cls->proc;
    w->extra.assign(static_cast<size_t>(cls->window_extra), 0);
    int ox = parent == s.desktop ? 0 : parent->client.left;
    int oy = parent == s.desktop ? 0 : parent->client.top;
    w->rect = {ox + x, oy + y, ox + x + width, oy + y + height};
    w->client = w->rect;
    w->restore_rect = w->rect;
    HWND hwnd = allocate_window_handle(std::move(wp));
    if (!hwnd)
        return nullptr;
    // Every message below may destroy the window.
    const WindowRef self(w);
    ++cls->windows;
    if (w->queue)
        register_window_queue(hwnd, w->queue, !w->is_child());
    link_child(parent, w);

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent_hwnd;
    cs.cx = static_cast<int16_t>(width);
    cs.cy = static_cast<int16_t>(height);
    cs.x = static_cast<int16_t>(x);
    cs.y = static_cast<int16_t>(y);
    cs.style = static_cast<LONG>(style);
    cs.lpszName = name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;
    LPARAM csp = reinterpret_cast<LPARAM>(&cs);

    if (!w->is_child()) {
        MINMAXINFO mmi{};
        mmi.ptMaxSize = {static_cast<int16_t>(sw), static_cast<int16_t>(sh)};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    }
    if (!SendMessage(hwnd, WM_NCCREATE, 0, csp)) {
        if (self.alive())
            finish_destroy(w);
        return nullptr;
    }
    if (!self.alive())
        return nullptr;
    w->created = true;
    RECT r = to_rect(w->rect);
    SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    if (!self.alive())
        return nullptr;
    w->client = gdi::intersect(to_device(r), w->rect);
    if (w->client.empty())
        w->client = {w->rect.left, w->rect.top, w->rect.left, w->rect.top};
    if (SendMessage(hwnd, WM_CREATE, 0, csp) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!self.alive())
        return nullptr;
    send_size_and_move(w, SIZE_RESTORED);
    if (!self.alive())
        return nullptr;
    send_parent_notify(w, WM_CREATE);
    if (!self.alive())
        return nullptr;
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    return self.get();
}

bool destroy_window(Window* w) {
    if (!w || w == state().desktop)
        return false;
    if (w->destroying)
        return true;
    const WindowRef self(w);
    HWND hwnd = w->hwnd;
    // Owned windows go first, as they would be useless without their owner.
    // Each one's destruction may destroy others, or the owner itself.
    for (const WindowRef& t : refs_to(top_level_windows())) {
        if (!self.alive())
            return true;
        if (Window* owned = t.get(); owned && owned->owner == w && !owned->destroying)
            destroy_window(owned);
    }
    if (!self.alive())
        return true;
    if (w->visible())
        SetWindowPos(hwnd, HWND(), 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!self.alive())
        return true;
    send_parent_notify(w, WM_DESTROY);
    if (!self.alive() || w->destroying)
        return true;
    destroy_tree(w);
    return true;
}

} // namespace

void end_task_windows(kb::Task* task) {
    for (;;) {
        Window* victim = nullptr;
        for (Window* t : top_level_windows())
            if (t->task == task && !t->destroying) {
                victim = t;
                break;
            }
        if (!victim)
            break;
        destroy_window(victim);
    }
}

} // namespace win16::user

using namespace win16::user;
namespace gdi = win16::gdi;
namespace kernel = win16::kernel;

namespace {

WORD read_word(const std::vector<uint8_t>& b, int off) {
    return static_cast<WORD>(b[off] | (b[off + 1] << 8));
}
void write_word(std::vector<uint8_t>& b, int off, WORD v) {
    b[off] = static_cast<uint8_t>(v & 0xFF);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
}

bool find_enum(Window* w, LPCSTR cls, LPCSTR title) {
    if (cls) {
        if (IS_INTRESOURCE(cls)) {
            if (w->cls->atom != static_cast<ATOM>(reinterpret_cast<uintptr_t>(cls)))
                return false;
        } else if (strcasecmp(w->cls->name.c_str(), cls) != 0) {
            return false;
        }
    }
    return !title || w->text == title;
}

} // namespace

extern "C" {

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    LPVOID param) {
    Window* w = create_window(exStyle, className, windowName, style, x, y, width, height, parent,
                              menu, instance, param);
    return w ? w->hwnd : HWND();
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu,
                          instance, param);
}

BOOL DestroyWindow(HWND hwnd) {
    return destroy_window(find_window(hwnd)) ? TRUE : FALSE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC p = proc_from_pointer(proc);
    if (!p)
        return 0;
    return p(hwnd, message, wParam, lParam);
}

WORD GetWindowWord(HWND hwnd, int offset) {
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    if (offset >= 0)
        return offset + 2 <= static_cast<int>(w->extra.size()) ? read_word(w->extra, offset) : 0;
    switch (offset) {
    case GWW_ID:
        return w->id;
    case GWW_HINSTANCE:
        return w->instance.value;
    case GWW_HWNDPARENT:
        return w->is_child() ? w->parent->hwnd.value : (w->owner ? w->owner->hwnd.value : 0);
    default:
        return 0;
    }
}

WORD SetWindowWord(HWND hwnd, int offset, WORD value) {
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    WORD old = GetWindowWord(hwnd, offset);
    if (offset >= 0) {
        if (offset + 2 > static_cast<int>(w->extra.size()))
            return 0;
        write_word(w->extra, offset, value);
        return old;
    }
    switch (offset) {
    case GWW_ID:
        w->id = value;
        break;
    case GWW_HINSTANCE:
        w->instance = HINSTANCE(value);
        break;
    case GWW_HWNDPARENT:
        if (!w->is_child())
            w->owner = top_level_of(find_window(HWND(value)));
        break;
    default:
        return 0;
    }
    return old;
}

LONG GetWindowLong(HWND hwnd, int offset) {
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    if (offset >= 0) {
        if (offset + 4 > static_cast<int>(w->extra.size()))
            return 0;
        return static_cast<LONG>(
            MAKELONG(read_word(w->extra, offset), read_word(w->extra, offset + 2)));
    }
    switch (offset) {
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->ex_style);
    case GWL_WNDPROC:
        return proc_token(w->proc);
    default:
        return static_cast<LONG>(GetWindowWord(hwnd, offset));
    }
}

LONG SetWindowLong(HWND hwnd, int offset, LONG value) {
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    LONG old = GetWindowLong(hwnd, offset);
    if (offset >= 0) {
        if (offset + 4 > static_cast<int>(w->extra.size()))
            return 0;
        write_word(w->extra, offset, LOWORD(static_cast<DWORD>(value)));
        write_word(w->extra, offset + 2, HIWORD(static_cast<DWORD>(value)));
        return old;
    }
    switch (offset) {
    case GWL_STYLE:
        w->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        w->ex_style = static_cast<DWORD>(value);
        break;
    case GWL_WNDPROC: {
        WNDPROC p = proc_from_long(value);
        if (!p) {
            debug_line("SetWindowLong(GWL_WNDPROC): not a procedure; use SubclassWindow");
            return 0;
        }
        w->proc = p;
        break;
    }
    default:
        return static_cast<LONG>(SetWindowWord(hwnd, offset, static_cast<WORD>(value)));
    }
    return old;
}

WNDPROC SubclassWindow(HWND hwnd, WNDPROC proc) {
    Window* w = find_window(hwnd);
    if (!w || !proc)
        return nullptr;
    WNDPROC old = w->proc;
    w->proc = proc;
    proc_token(proc);
    return old;
}

void SetWindowText(HWND hwnd, LPCSTR text) {
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

HWND GetParent(HWND hwnd) {
    Window* w = find_window(hwnd);
    if (!w)
        return HWND();
    if (w->is_child())
        return w->parent->hwnd;
    return w->owner ? w->owner->hwnd : HWND();
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = find_window(hwnd);
    if (!w)
        return HWND();
    if (cmd == GW_CHILD)
        return w->children.empty() ? HWND() : w->children.front()->hwnd;
    if (cmd == GW_OWNER)
        return w->owner ? w->owner->hwnd : HWND();
    if (!w->parent)
        return HWND();
    auto& sib = w->parent->children;
    auto it = std::find(sib.begin(), sib.end(), w);
    switch (cmd) {
    case GW_HWNDFIRST:
        return sib.front()->hwnd;
    case GW_HWNDLAST:
        return sib.back()->hwnd;
    case GW_HWNDNEXT:
        return (it != sib.end() && it + 1 != sib.end()) ? (*(it + 1))->hwnd : HWND();
    case GW_HWNDPREV:
        return (it != sib.begin() && it != sib.end()) ? (*(it - 1))->hwnd : HWND();
    default:
        return HWND();
    }
}

BOOL IsWindow(HWND hwnd) {
    return find_window(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = find_window(hwnd);
    return w && really_visible(w) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    Window* p = find_window(parent);
    Window* w = find_window(hwnd);
    if (!p || !w)
        return FALSE;
    for (Window* c = w; c && c->is_child(); c = c->parent)
        if (c->parent == p)
            return TRUE;
    return FALSE;
}

BOOL IsIconic(HWND) {
    return FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = find_window(hwnd);
    return w && w->maximized ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = find_window(hwnd);
    if (!w)
        return FALSE;
    BOOL was_disabled = w->enabled() ? FALSE : TRUE;
    if (enable && !w->enabled()) {
        w->style &= ~WS_DISABLED;
        SendMessage(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && w->enabled()) {
        const WindowRef self(w);
        SendMessage(hwnd, WM_CANCELMODE, 0, 0);
        if (!self.alive())
            return was_disabled;
        w->style |= WS_DISABLED;
        window_disabled(w);
        SendMessage(hwnd, WM_ENABLE, FALSE, 0);
    }
    return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = find_window(hwnd);
    return w && w->enabled() ? TRUE : FALSE;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    for (Window* w : top_level_windows())
        if (!w->destroying && find_enum(w, className, windowName))
            return w->hwnd;
    return HWND();
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc)
        return FALSE;
    std::vector<HWND> list;
    for (Window* w : top_level_windows())
        list.push_back(w->hwnd);
    for (HWND h : list)
        if (find_window(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

BOOL EnumTaskWindows(HTASK task, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc)
        return FALSE;
    std::vector<HWND> list;
    for (Window* w : top_level_windows())
        if (kb::handle(w->task) == task)
            list.push_back(w->hwnd);
    for (HWND h : list)
        if (find_window(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

HTASK GetWindowTask(HWND hwnd) {
    Window* w = find_window(hwnd);
    return w ? kb::handle(w->task) : HTASK();
}

} // extern "C"
