#include "user/geometry.h"

#include <algorithm>

#include "user/focus.h"
#include "user/input.h"
#include "user/nonclient.h"
#include "user/paint.h"
#include "win16/message_params.h"

namespace win16::user {

void child_origin(const Window* parent, int& x, int& y) {
    if (!parent || parent == state().desktop) {
        x = y = 0;
    } else {
        x = parent->client.left;
        y = parent->client.top;
    }
}

void send_size_and_move(Window* w, WPARAM size_kind) {
    const WindowRef self(w);
    HWND hwnd = w->hwnd;
    SendMessage(hwnd, WM_SIZE, size_kind, size_lparam(w->client.width(), w->client.height()));
    if (!self.alive())
        return;
    int ox, oy;
    child_origin(w->parent, ox, oy);
    SendMessage(hwnd, WM_MOVE, 0, point_lparam(w->client.left - ox, w->client.top - oy));
}

void offset_window_tree(Window* w, int dx, int dy) {
    if (dx == 0 && dy == 0)
        return;
    w->rect = gdi::offset(w->rect, dx, dy);
    w->client = gdi::offset(w->client, dx, dy);
    w->restore_rect = gdi::offset(w->restore_rect, dx, dy);
    for (Window* c : w->children)
        offset_window_tree(c, dx, dy);
}

namespace {

Window* deepest_at(Window* w, int x, int y, bool skip_disabled) {
    for (Window* c : w->children) {
        if (!c->visible() || !c->rect.contains(x, y))
            continue;
        if (skip_disabled && !c->enabled())
            return w;
        // Children only show inside their parent's client area.
        if (c->client.contains(x, y))
            return deepest_at(c, x, y, skip_disabled);
        return c;
    }
    return w;
}

void restack(Window* w, HWND after) {
    auto& sib = w->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
    if (after == HWND_BOTTOM) {
        sib.push_back(w);
        return;
    }
    Window* a = (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST)
                    ? nullptr
                    : find_window(after);
    auto it = a ? std::find(sib.begin(), sib.end(), a) : sib.end();
    if (it == sib.end()) {
        sib.insert(sib.begin(), w);
        // Owned windows stay above their owner.
        if (w->parent == state().desktop) {
            std::vector<Window*> owned;
            for (Window* t : sib)
                if (t->owner == w)
                    owned.push_back(t);
            for (Window* t : owned) {
                sib.erase(std::remove(sib.begin(), sib.end(), t), sib.end());
                sib.insert(sib.begin(), t);
            }
        }
    } else {
        sib.insert(it + 1, w);
    }
}

} // namespace

Window* window_at(int x, int y, bool skip_disabled) {
    Window* d = state().desktop;
    return d ? deepest_at(d, x, y, skip_disabled) : nullptr;
}

bool set_window_pos(Window* w, HWND after, int x, int y, int cx, int cy, UINT flags) {
    const WindowRef self(w);
    HWND hwnd = w->hwnd;
    int ox, oy;
    child_origin(w->parent, ox, oy);
    WINDOWPOS wp{};
    wp.hwnd = hwnd;
    wp.hwndInsertAfter = after;
    wp.x = static_cast<int16_t>((flags & SWP_NOMOVE) ? w->rect.left - ox : x);
    wp.y = static_cast<int16_t>((flags & SWP_NOMOVE) ? w->rect.top - oy : y);
    wp.cx = static_cast<int16_t>((flags & SWP_NOSIZE) ? w->rect.width() : std::max(cx, 0));
    wp.cy = static_cast<int16_t>((flags & SWP_NOSIZE) ? w->rect.height() : std::max(cy, 0));
    if (wp.x == w->rect.left - ox && wp.y == w->rect.top - oy)
        flags |= SWP_NOMOVE;
    if (wp.cx == w->rect.width() && wp.cy == w->rect.height())
        flags |= SWP_NOSIZE;
    if ((flags & SWP_SHOWWINDOW) && w->visible())
        flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !w->visible())
        flags &= ~SWP_HIDEWINDOW;
    wp.flags = flags;
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!self.alive())
        return false;
    flags = wp.flags;

    DeviceRect old_rect = w->rect;
    bool was_visible = really_visible(w);
    DeviceRect new_rect{ox + wp.x, oy + wp.y, ox + wp.x + wp.cx, oy + wp.y + wp.cy};
    bool geometry = !(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED);
    if (geometry) {
        int dx = new_rect.left - old_rect.left, dy = new_rect.top - old_rect.top;
        for (Window* c : w->children)
            offset_window_tree(c, dx, dy);
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = to_rect(new_rect);
        params.rgrc[1] = to_rect(old_rect);
        params.rgrc[2] = to_rect(w->client);
        params.lppos = &wp;
        w->rect = new_rect;
        SendMessage(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        if (!self.alive())
            return false;
        w->client = gdi::intersect(to_device(params.rgrc[0]), w->rect);
        if (w->client.empty())
            w->client = {w->rect.left, w->rect.top, w->rect.left, w->rect.top};
    }
    if (!(flags & SWP_NOZORDER))
        restack(w, after);
    if (flags & SWP_SHOWWINDOW)
        w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW)
        w->style &= ~WS_VISIBLE;
    bool now_visible = really_visible(w);
    bool moved = geometry || !(flags & SWP_NOZORDER) || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW));
    if (moved && !(flags & SWP_NOREDRAW)) {
        if (was_visible)
            invalidate_screen_area(old_rect);
        if (now_visible)
            invalidate_tree(w);
    }
    // A window shown is activated before it hears that it moved; a window
    // hidden gives up capture, focus and activation after.
    if ((flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE) && !w->is_child()) {
        activate_window(w, WA_ACTIVE);
        if (!self.alive())
            return false;
    }
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (!self.alive())
        return false;
    if (flags & SWP_HIDEWINDOW)
        window_going_away(w);
    return true;
}

} // namespace win16::user

using namespace win16::user;
namespace gdi = win16::gdi;
namespace kernel = win16::kernel;

extern "C" {

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = find_window(hwnd);
    if (!w || w == state().desktop)
        return FALSE;
    return set_window_pos(w, insertAfter, x, y, cx, cy, flags) ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, HWND(), x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
    Window* w = find_window(hwnd);
    if (!w || w == state().desktop)
        return FALSE;
    const WindowRef self(w);
    BOOL was_visible = w->visible() ? TRUE : FALSE;
    UINT activate = (w->is_child() || cmdShow == SW_SHOWNA || cmdShow == SW_SHOWNOACTIVATE ||
                     cmdShow == SW_SHOWMINNOACTIVE)
                        ? SWP_NOACTIVATE
                        : 0;
    switch (cmdShow) {
    case SW_HIDE:
        if (!was_visible)
            return FALSE;
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if (self.alive())
            set_window_pos(w, HWND(), 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                               SWP_NOACTIVATE);
        return was_visible;
    case SW_SHOWMAXIMIZED: {
        const DeviceRect screen = state().desktop->rect;
        MINMAXINFO mmi{};
        int f = frame_size(w->style, w->ex_style);
        mmi.ptMaxSize = {static_cast<int16_t>(screen.width() + 2 * f),
                         static_cast<int16_t>(screen.height() + 2 * f)};
        mmi.ptMaxPosition = {static_cast<int16_t>(-f), static_cast<int16_t>(-f)};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (!was_visible)
            SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!self.alive())
            return was_visible;
        if (!w->maximized)
            w->restore_rect = w->rect;
        w->maximized = true;
        w->style |= WS_MAXIMIZE;
        int ox, oy;
        child_origin(w->parent, ox, oy);
        set_window_pos(w, HWND_TOP, mmi.ptMaxPosition.x - ox, mmi.ptMaxPosition.y - oy,
                       mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                       SWP_SHOWWINDOW | SWP_FRAMECHANGED | activate);
        return was_visible;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        // The screen has no icon area: a minimised window stays as it is.
        return was_visible;
    default: {
        bool restore = w->maximized && (cmdShow == SW_SHOWNORMAL || cmdShow == SW_RESTORE);
        if (!was_visible)
            SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!self.alive())
            return was_visible;
        UINT flags = SWP_SHOWWINDOW | activate;
        if (restore) {
            w->maximized = false;
            w->style &= ~WS_MAXIMIZE;
            int ox, oy;
            child_origin(w->parent, ox, oy);
            set_window_pos(w, HWND(), w->restore_rect.left - ox, w->restore_rect.top - oy,
                           w->restore_rect.width(), w->restore_rect.height(),
                           flags | SWP_NOZORDER | SWP_FRAMECHANGED);
        } else {
            set_window_pos(w, HWND(), 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        }
        return was_visible;
    }
    }
}

void GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = find_window(hwnd);
    if (rect)
        *rect = w ? to_rect(w->rect) : RECT{};
}

void GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = find_window(hwnd);
    if (rect)
        *rect = w ? RECT{0, 0, static_cast<int16_t>(w->client.width()),
                         static_cast<int16_t>(w->client.height())}
                  : RECT{};
}

void ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* w = find_window(hwnd);
    if (!w || !point)
        return;
    point->x = static_cast<int16_t>(point->x + w->client.left);
    point->y = static_cast<int16_t>(point->y + w->client.top);
}

void ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* w = find_window(hwnd);
    if (!w || !point)
        return;
    point->x = static_cast<int16_t>(point->x - w->client.left);
    point->y = static_cast<int16_t>(point->y - w->client.top);
}

void MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    Window* a = from ? find_window(from) : state().desktop;
    Window* b = to ? find_window(to) : state().desktop;
    if (!a || !b || !points)
        return;
    int dx = a->client.left - b->client.left, dy = a->client.top - b->client.top;
    for (UINT i = 0; i < count; ++i) {
        points[i].x = static_cast<int16_t>(points[i].x + dx);
        points[i].y = static_cast<int16_t>(points[i].y + dy);
    }
}

HWND WindowFromPoint(POINT point) {
    Window* w = window_at(point.x, point.y, true);
    return w ? w->hwnd : HWND();
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
    Window* p = find_window(parent);
    if (!p)
        return HWND();
    int x = p->client.left + point.x, y = p->client.top + point.y;
    if (p != state().desktop && !p->rect.contains(x, y))
        return HWND();
    for (Window* c : p->children)
        if (c->rect.contains(x, y))
            return c->hwnd;
    return parent;
}

} // extern "C"
