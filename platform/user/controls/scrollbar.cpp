// SCROLLBAR: a bar control with two arrows and a thumb, telling its parent
// with WM_VSCROLL / WM_HSCROLL (the SB_ code, the position and the bar).
#include <algorithm>

#include "user/controls/control_common.h"
#include "win16/message_params.h"
#include "win16/user_dialogs.h"

namespace win16::user::controls {
namespace {

struct ScrollState {
    int min = 0;
    int max = 100;
    int pos = 0;
    bool dragging = false;
    int drag_offset = 0; // pointer position within the thumb
    int track_pos = 0;
};

StateMap<ScrollState>& states() {
    return kernel::process_wide<StateMap<ScrollState>>();
}

bool vertical(HWND hwnd) {
    return (style_of(hwnd) & SBS_VERT) != 0;
}

struct Geometry {
    int length = 0;    // along the bar
    int arrow = 0;     // size of each arrow box
    int thumb_pos = 0; // start of the thumb along the bar
    int thumb = 0;     // thumb size
};

Geometry geometry(HWND hwnd, const ScrollState& st, int pos) {
    RECT r;
    GetClientRect(hwnd, &r);
    Geometry g;
    const bool v = vertical(hwnd);
    g.length = v ? r.bottom - r.top : r.right - r.left;
    const int breadth = v ? r.right - r.left : r.bottom - r.top;
    g.arrow = std::min(breadth, g.length / 2);
    g.thumb = std::min(breadth, std::max(0, g.length - 2 * g.arrow));
    const int track = g.length - 2 * g.arrow - g.thumb;
    const int range = st.max - st.min;
    g.thumb_pos = g.arrow + (range > 0 && track > 0 ? (pos - st.min) * track / range : 0);
    return g;
}

void tell_parent(HWND hwnd, WORD code, int pos) {
    HWND parent = GetParent(hwnd);
    if (parent) {
        SendMessage(parent, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, code,
                    win16::scroll_lparam(pos, hwnd));
    }
}

RECT along(HWND hwnd, int from, int to) {
    RECT r;
    GetClientRect(hwnd, &r);
    if (vertical(hwnd)) {
        r.top = static_cast<int16_t>(from);
        r.bottom = static_cast<int16_t>(to);
    } else {
        r.left = static_cast<int16_t>(from);
        r.right = static_cast<int16_t>(to);
    }
    return r;
}

void draw_box(HDC dc, const RECT& r) {
    fill_sys(dc, r, COLOR_BTNFACE);
    frame_3d(dc, r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
    RECT inner = r;
    InflateRect(&inner, -1, -1);
    frame_3d(dc, inner, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

void draw_arrow(HDC dc, const RECT& r, bool v, bool forward, bool enabled) {
    draw_box(dc, r);
    const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    const int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
    for (int i = 0; i < size; ++i) {
        // A filled triangle pointing along the bar.
        const int offset = forward ? i - size / 2 : size / 2 - i;
        for (int j = -(size - 1 - i); j <= size - 1 - i; ++j) {
            if (v) {
                SetPixel(dc, cx + j, cy + offset, ink);
            } else {
                SetPixel(dc, cx + offset, cy + j, ink);
            }
        }
    }
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const ScrollState& st = states().get(hwnd);
    const bool v = vertical(hwnd);
    const Geometry g = geometry(hwnd, st, st.dragging ? st.track_pos : st.pos);
    const bool enabled = IsWindowEnabled(hwnd) && st.max > st.min;
    HBRUSH track = control_color(hwnd, dc, CTLCOLOR_SCROLLBAR);
    RECT middle = along(hwnd, g.arrow, g.length - g.arrow);
    FillRect(dc, &middle, track);
    frame_3d(dc, along(hwnd, 0, g.length), GetSysColor(COLOR_WINDOWFRAME),
             GetSysColor(COLOR_WINDOWFRAME));
    draw_arrow(dc, along(hwnd, 0, g.arrow), v, false, enabled);
    draw_arrow(dc, along(hwnd, g.length - g.arrow, g.length), v, true, enabled);
    if (enabled && g.thumb > 0) {
        draw_box(dc, along(hwnd, g.thumb_pos, g.thumb_pos + g.thumb));
    }
    EndPaint(hwnd, &ps);
}

int coordinate(HWND hwnd, LPARAM lParam) {
    const POINT p = win16::crack_point(lParam);
    return vertical(hwnd) ? p.y : p.x;
}

} // namespace

LRESULT CALLBACK scrollbar_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        ScrollState& st = states().get(hwnd);
        if (st.max <= st.min) {
            return 0;
        }
        const Geometry g = geometry(hwnd, st, st.pos);
        const int at = coordinate(hwnd, lParam);
        if (at < g.arrow) {
            tell_parent(hwnd, SB_LINEUP, st.pos);
        } else if (at >= g.length - g.arrow) {
            tell_parent(hwnd, SB_LINEDOWN, st.pos);
        } else if (at < g.thumb_pos) {
            tell_parent(hwnd, SB_PAGEUP, st.pos);
        } else if (at >= g.thumb_pos + g.thumb) {
            tell_parent(hwnd, SB_PAGEDOWN, st.pos);
        } else {
            st.dragging = true;
            st.drag_offset = at - g.thumb_pos;
            st.track_pos = st.pos;
            SetCapture(hwnd);
            return 0;
        }
        tell_parent(hwnd, SB_ENDSCROLL, st.pos);
        return 0;
    }
    case WM_MOUSEMOVE: {
        ScrollState& st = states().get(hwnd);
        if (!st.dragging) {
            return 0;
        }
        const Geometry g = geometry(hwnd, st, st.pos);
        const int track = g.length - 2 * g.arrow - g.thumb;
        const int at = coordinate(hwnd, lParam) - st.drag_offset - g.arrow;
        int pos = st.min;
        if (track > 0) {
            pos = st.min + (std::clamp(at, 0, track) * (st.max - st.min) + track / 2) / track;
        }
        if (pos != st.track_pos) {
            st.track_pos = pos;
            InvalidateRect(hwnd, nullptr, FALSE);
            tell_parent(hwnd, SB_THUMBTRACK, pos);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        ScrollState& st = states().get(hwnd);
        if (st.dragging) {
            st.dragging = false;
            ReleaseCapture();
            tell_parent(hwnd, SB_THUMBPOSITION, st.track_pos);
            tell_parent(hwnd, SB_ENDSCROLL, st.track_pos);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    }
    case kMsgSetScroll: {
        ScrollState& st = states().get(hwnd);
        const int previous = st.pos;
        const win16::Range range = win16::crack_range(static_cast<DWORD>(lParam));
        st.min = range.low;
        st.max = range.high;
        if (st.max < st.min) {
            st.max = st.min;
        }
        st.pos = std::clamp<int>(static_cast<int16_t>(wParam), st.min, st.max);
        InvalidateRect(hwnd, nullptr, FALSE);
        return previous;
    }
    case kMsgGetScroll: {
        const ScrollState& st = states().get(hwnd);
        // wParam 0: position; 1: MAKELONG(min, max).
        if (wParam == 0) {
            return st.pos;
        }
        return static_cast<LRESULT>(win16::range_lparam(st.min, st.max));
    }
    case WM_GETDLGCODE:
        return 0;
    case WM_SETFONT:
        // A bar draws no text, but it keeps the font like every control.
        set_font(hwnd, HFONT(static_cast<uint16_t>(wParam)));
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    default:
        break;
    }
    return control_default_proc(hwnd, message, wParam, lParam, states());
}

} // namespace win16::user::controls

using namespace win16::user::controls;

extern "C" {

int WINAPI SetScrollPos(HWND hwnd, int fnBar, int nPos, BOOL fRedraw) {
    (void)fRedraw;
    if (fnBar != SB_CTL || !IsWindow(hwnd)) {
        return 0;
    }
    const DWORD range = static_cast<DWORD>(SendMessage(hwnd, kMsgGetScroll, 1, 0));
    return static_cast<int>(
        SendMessage(hwnd, kMsgSetScroll, static_cast<WPARAM>(nPos), static_cast<LPARAM>(range)));
}

void WINAPI SetScrollRange(HWND hwnd, int fnBar, int nMin, int nMax, BOOL fRedraw) {
    (void)fRedraw;
    if (fnBar != SB_CTL || !IsWindow(hwnd)) {
        return;
    }
    const int pos = static_cast<int>(SendMessage(hwnd, kMsgGetScroll, 0, 0));
    SendMessage(hwnd, kMsgSetScroll, static_cast<WPARAM>(pos), win16::range_lparam(nMin, nMax));
}

} // extern "C"
