#include "user/nonclient.h"

#include <algorithm>

#include "gdi/scoped.h"
#include "user/input.h"
#include "user/menu/menu_bar.h"
#include "user/system.h"
#include "win16/gdi.h"
#include "win16/message_params.h"

namespace win16::user {
namespace {

void fill(HDC dc, int l, int t, int r, int b, int color) {
    if (r <= l || b <= t)
        return;
    RECT rc{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r),
            static_cast<int16_t>(b)};
    FillRect(dc, &rc, sys_brush(color));
}

// A rectangle's outline: top and left in one colour, bottom and right in
// another (the 3-D look: light from the top left).
void edge(HDC dc, int l, int t, int r, int b, int light, int dark) {
    fill(dc, l, t, r, t + 1, light);
    fill(dc, l, t, l + 1, b, light);
    fill(dc, l, b - 1, r, b, dark);
    fill(dc, r - 1, t, r, b, dark);
}

void outline(HDC dc, int l, int t, int r, int b, int color) {
    edge(dc, l, t, r, b, color, color);
}

int caption_height() {
    return GetSystemMetrics(SM_CYCAPTION);
}

HWND g_pressed_box; // the window whose system menu is open
HWND g_pressed_max; // the window whose maximise box is held down

void draw_frame_and_caption(Window* w);

} // namespace

bool has_modal_frame(DWORD style, DWORD ex_style) {
    if (ex_style & WS_EX_DLGMODALFRAME)
        return true;
    // DS_MODALFRAME shares the low word with the class styles of controls,
    // so it is honoured on top-level windows only.
    return !(style & WS_CHILD) && (style & DS_MODALFRAME);
}

int frame_size(DWORD style, DWORD ex_style) {
    if (style & WS_THICKFRAME)
        return GetSystemMetrics(SM_CXFRAME);
    if (has_modal_frame(style, ex_style))
        return GetSystemMetrics(SM_CXDLGFRAME);
    if ((style & WS_CAPTION) == WS_DLGFRAME)
        return GetSystemMetrics(SM_CXDLGFRAME);
    if (style & WS_BORDER)
        return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

bool has_caption(DWORD style) {
    return (style & WS_CAPTION) == WS_CAPTION;
}

DeviceRect client_for(DWORD style, DWORD ex_style, const DeviceRect& r) {
    int f = frame_size(style, ex_style);
    DeviceRect c{r.left + f, r.top + f, r.right - f, r.bottom - f};
    // The caption's height includes the line under it; the frame's top line
    // is shared with the caption's.
    if (has_caption(style))
        c.top = r.top + f - GetSystemMetrics(SM_CYBORDER) + caption_height();
    if (c.right < c.left)
        c.right = c.left;
    if (c.bottom < c.top)
        c.bottom = c.top;
    return c;
}

int hit_test(const Window* w, int x, int y) {
    if (!w->rect.contains(x, y))
        return HTNOWHERE;
    if (w->client.contains(x, y))
        return HTCLIENT;
    if (const auto bar = menu::placed_bar(w)) {
        if (y >= bar->top && y < bar->top + bar->layout.height && x >= w->client.left &&
            x < w->client.right)
            return HTMENU;
    }
    if (has_caption(w->style)) {
        int f = frame_size(w->style, w->ex_style);
        int top = w->rect.top + f, bottom = client_for(w->style, w->ex_style, w->rect).top;
        if (y >= top && y < bottom && x >= w->rect.left + f && x < w->rect.right - f) {
            if ((w->style & WS_SYSMENU) && x < w->rect.left + f + caption_height() - 1)
                return HTSYSMENU;
            if (maximize_box(w).contains(x, y))
                return HTMAXBUTTON;
            return HTCAPTION;
        }
    }
    return HTBORDER;
}

namespace {

// The caption band in window coordinates: [top, bottom) with the line that
// ends it at bottom - 1.
void caption_band(const Window* w, int& left, int& top, int& right, int& bottom) {
    int f = frame_size(w->style, w->ex_style);
    left = f;
    top = f == 1 ? 1 : f;
    right = w->rect.width() - f;
    // Where the client area would begin without a menu bar.
    bottom = client_for(w->style, w->ex_style, w->rect).top - w->rect.top;
}

} // namespace

DeviceRect maximize_box(const Window* w) {
    if (!has_caption(w->style) || !(w->style & WS_MAXIMIZEBOX))
        return DeviceRect{w->rect.left, w->rect.top, w->rect.left, w->rect.top};
    int left, top, right, bottom;
    caption_band(w, left, top, right, bottom);
    const int box = bottom - 1 - top;
    return DeviceRect{w->rect.left + right - box, w->rect.top + top, w->rect.left + right,
                      w->rect.top + bottom - 1};
}

DeviceRect system_menu_box(const Window* w) {
    if (!has_caption(w->style))
        return DeviceRect{w->rect.left, w->rect.top - 1, w->rect.left, w->rect.top - 1};
    int left, top, right, bottom;
    caption_band(w, left, top, right, bottom);
    int box = bottom - 1 - top;
    return DeviceRect{w->rect.left + left, w->rect.top + top, w->rect.left + left + box,
                      w->rect.top + bottom - 1};
}

void draw_nonclient(Window* w) {
    if (!really_visible(w) || w->rect == w->client)
        return;
    draw_frame_and_caption(w);
    const gdi::WindowDc window_dc(GetWindowDC(w->hwnd));
    if (window_dc.get())
        menu::draw_bar(w, window_dc.get());
}

namespace {

void draw_frame_and_caption(Window* w) {
    const gdi::WindowDc window_dc(GetWindowDC(w->hwnd));
    const HDC dc = window_dc.get();
    if (!dc)
        return;
    int W = w->rect.width(), H = w->rect.height();
    int f = frame_size(w->style, w->ex_style);
    bool active = w->active_caption;
    if (w->style & WS_THICKFRAME) {
        int band = active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER;
        fill(dc, 0, 0, W, f, band);
        fill(dc, 0, H - f, W, H, band);
        fill(dc, 0, 0, f, H, band);
        fill(dc, W - f, 0, W, H, band);
        outline(dc, 0, 0, W, H, COLOR_WINDOWFRAME);
        outline(dc, f - 1, f - 1, W - f + 1, H - f + 1, COLOR_WINDOWFRAME);
        // The classic sizing frame marks off its corners, a caption's height
        // along each side, with lines across the band.
        const int corner = caption_height() + f - 1;
        if (W > 2 * corner && H > 2 * corner) {
            for (int x : {corner, W - corner - 1}) {
                fill(dc, x, 0, x + 1, f, COLOR_WINDOWFRAME);
                fill(dc, x, H - f, x + 1, H, COLOR_WINDOWFRAME);
            }
            for (int y : {corner, H - corner - 1}) {
                fill(dc, 0, y, f, y + 1, COLOR_WINDOWFRAME);
                fill(dc, W - f, y, W, y + 1, COLOR_WINDOWFRAME);
            }
        }
    } else if (f > 1) {
        // The dialog frame of the classic look: a band in the caption's
        // colour between two black lines, so that an active dialog stands
        // out whole.
        int band = active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION;
        fill(dc, 0, 0, W, f, band);
        fill(dc, 0, H - f, W, H, band);
        fill(dc, 0, 0, f, H, band);
        fill(dc, W - f, 0, W, H, band);
        outline(dc, 0, 0, W, H, COLOR_WINDOWFRAME);
        outline(dc, f - 1, f - 1, W - f + 1, H - f + 1, COLOR_WINDOWFRAME);
    } else if (f == 1) {
        outline(dc, 0, 0, W, H, COLOR_WINDOWFRAME);
    }
    if (has_caption(w->style)) {
        int left, top, right, bottom;
        caption_band(w, left, top, right, bottom);
        fill(dc, left, top, right, bottom - 1,
             active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        fill(dc, left, bottom - 1, right, bottom, COLOR_WINDOWFRAME);
        int text_left = left;
        if (w->style & WS_SYSMENU) {
            int box = bottom - 1 - top;
            fill(dc, left, top, left + box, bottom - 1, COLOR_BTNFACE);
            edge(dc, left, top, left + box, bottom - 1, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
            // The bar of the system menu box, with its shadow.
            int bar_top = top + box / 2 - 1;
            fill(dc, left + 4, bar_top + 1, left + box - 3, bar_top + 4, COLOR_BTNSHADOW);
            fill(dc, left + 3, bar_top, left + box - 4, bar_top + 3, COLOR_BTNHIGHLIGHT);
            if (g_pressed_box == w->hwnd) {
                RECT pressed{static_cast<int16_t>(left), static_cast<int16_t>(top),
                             static_cast<int16_t>(left + box), static_cast<int16_t>(bottom - 1)};
                InvertRect(dc, &pressed);
            }
            fill(dc, left + box, top, left + box + 1, bottom - 1, COLOR_WINDOWFRAME);
            text_left = left + box + 1;
        }
        int text_right = right;
        if (w->style & WS_MAXIMIZEBOX) {
            const int box = bottom - 1 - top;
            const int l = right - box;
            fill(dc, l - 1, top, l, bottom - 1, COLOR_WINDOWFRAME);
            fill(dc, l, top, right, bottom - 1, COLOR_BTNFACE);
            const bool pressed = g_pressed_max == w->hwnd;
            if (pressed) {
                edge(dc, l, top, right, bottom - 1, COLOR_BTNSHADOW, COLOR_BTNFACE);
            } else {
                edge(dc, l, top, right, bottom - 1, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
                edge(dc, l + 1, top + 1, right - 1, bottom - 2, COLOR_BTNHIGHLIGHT,
                     COLOR_BTNSHADOW);
            }
            // Up for maximise; up and down for restore.
            const int shift = pressed ? 1 : 0;
            const int cx = l + box / 2 + shift, cy = top + box / 2 + shift;
            const int half = std::max(2, box / 4);
            auto triangle = [&](int tip_y, int dir) {
                for (int i = 0; i < half; ++i)
                    fill(dc, cx - i, tip_y + dir * i, cx + i + 1, tip_y + dir * i + 1,
                         COLOR_BTNTEXT);
            };
            if (w->maximized) {
                triangle(cy - half - 1, 1);
                triangle(cy + half, -1);
            } else {
                triangle(cy - half / 2 - 1, 1);
            }
            text_right = l - 1;
        }
        if (!w->text.empty()) {
            RECT tr{static_cast<int16_t>(text_left), static_cast<int16_t>(top),
                    static_cast<int16_t>(text_right), static_cast<int16_t>(bottom - 1)};
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, sys_color(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            DrawText(dc, w->text.c_str(), -1, &tr,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
}

} // namespace

void show_system_box_pressed(HWND hwnd, bool pressed) {
    HWND now = pressed ? hwnd : HWND();
    if (g_pressed_box == now)
        return;
    g_pressed_box = now;
    if (Window* w = find_window(hwnd))
        draw_nonclient(w);
}

void track_maximize_box(Window* w) {
    // The loop dispatches messages: the window may be gone at any turn.
    const WindowRef self(w);
    HWND hwnd = w->hwnd;
    SetCapture(hwnd);
    auto show = [&](bool pressed) {
        Window* cw = self.get();
        HWND now = pressed ? hwnd : HWND();
        if (cw && g_pressed_max != now) {
            g_pressed_max = now;
            draw_nonclient(cw);
        }
    };
    show(true);
    bool inside = true;
    MSG msg;
    while (GetCapture() == hwnd) {
        if (!GetMessage(&msg, HWND(), 0, 0)) {
            PostQuitMessage(msg.wParam);
            inside = false;
            break;
        }
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            Window* cw = self.get();
            if (!cw)
                return;
            inside = maximize_box(cw).contains(msg.pt.x, msg.pt.y);
            show(inside);
            if (msg.message == WM_LBUTTONUP)
                break;
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            inside = false;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    show(false);
    Window* cw = self.get();
    if (inside && cw)
        SendMessage(hwnd, WM_SYSCOMMAND, cw->maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
}

void drag_window(Window* w, POINT start) {
    const WindowRef self(w);
    HWND hwnd = w->hwnd;
    SetCapture(hwnd);
    int ox = w->rect.left, oy = w->rect.top;
    int px = w->parent ? w->parent->client.left : 0, py = w->parent ? w->parent->client.top : 0;
    if (w->parent == state().desktop)
        px = py = 0;
    MSG msg;
    while (GetCapture() == hwnd) {
        if (!GetMessage(&msg, HWND(), 0, 0)) {
            PostQuitMessage(msg.wParam);
            break;
        }
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            // Captured mouse messages come in client coordinates.
            Window* cw = self.get();
            if (!cw)
                return;
            const POINT at = crack_point(msg.lParam);
            int sx = at.x + cw->client.left;
            int sy = at.y + cw->client.top;
            int nx = ox + sx - start.x, ny = oy + sy - start.y;
            if (nx != cw->rect.left || ny != cw->rect.top)
                SetWindowPos(hwnd, HWND(), nx - px, ny - py, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (msg.message == WM_LBUTTONUP)
                break;
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            SetWindowPos(hwnd, HWND(), ox - px, oy - py, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
}

} // namespace win16::user

namespace win16::user {
namespace {

// How far one arrow key moves the window or an edge.
constexpr int kKeyStep = 8;

// Where a moved window may go: its caption stays on the screen, so that it
// can always be taken back.
DeviceRect keep_reachable(const Window* w, DeviceRect r) {
    if (w->is_child())
        return r;
    const DeviceRect screen = state().desktop->rect;
    const int grip = GetSystemMetrics(SM_CYCAPTION);
    int dx = 0, dy = 0;
    if (r.right < screen.left + grip)
        dx = screen.left + grip - r.right;
    else if (r.left > screen.right - grip)
        dx = screen.right - grip - r.left;
    if (r.top < screen.top)
        dy = screen.top - r.top;
    else if (r.top > screen.bottom - grip)
        dy = screen.bottom - grip - r.top;
    return DeviceRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void place(HWND hwnd, const Window* w, const DeviceRect& r) {
    if (r == w->rect)
        return;
    int px = 0, py = 0;
    if (w->parent && w->parent != state().desktop) {
        px = w->parent->client.left;
        py = w->parent->client.top;
    }
    SetWindowPos(hwnd, HWND(), r.left - px, r.top - py, r.width(), r.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void track_with_keys(Window* w, bool sizing) {
    const WindowRef self(w);
    HWND hwnd = w->hwnd;
    const DeviceRect start = w->rect;
    const POINT anchor = cursor_position();
    // Sizing moves one horizontal and one vertical edge: -1 the left (top),
    // +1 the right (bottom), 0 none yet. The first arrow on an axis picks
    // the edge on its side, as the pointer goes to that edge.
    int edge_x = 0, edge_y = 0;
    int dx = 0, dy = 0; // how far the mouse and the arrows took it from the start
    const int min_w = GetSystemMetrics(SM_CXMINTRACK), min_h = GetSystemMetrics(SM_CYMINTRACK);
    auto target = [&] {
        DeviceRect r = start;
        if (!sizing)
            return keep_reachable(w,
                                  DeviceRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
        if (edge_x < 0)
            r.left = std::min(r.left + dx, r.right - min_w);
        else if (edge_x > 0)
            r.right = std::max(r.right + dx, r.left + min_w);
        if (edge_y < 0)
            r.top = std::min(r.top + dy, r.bottom - min_h);
        else if (edge_y > 0)
            r.bottom = std::max(r.bottom + dy, r.top + min_h);
        return r;
    };
    SetCapture(hwnd);
    bool cancelled = false;
    MSG msg;
    while (GetCapture() == hwnd) {
        if (!GetMessage(&msg, HWND(), 0, 0)) {
            PostQuitMessage(msg.wParam);
            break;
        }
        bool done = false;
        switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            int kx = msg.wParam == VK_LEFT ? -1 : msg.wParam == VK_RIGHT ? 1 : 0;
            int ky = msg.wParam == VK_UP ? -1 : msg.wParam == VK_DOWN ? 1 : 0;
            if (sizing && kx && !edge_x) {
                edge_x = kx;
            } else if (sizing && ky && !edge_y) {
                edge_y = ky;
            } else {
                dx += kx * kKeyStep;
                dy += ky * kKeyStep;
            }
            if (msg.wParam == VK_RETURN)
                done = true;
            else if (msg.wParam == VK_ESCAPE)
                done = cancelled = true;
            break;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
            break; // the loop owns the keyboard
        case WM_MOUSEMOVE:
            dx = msg.pt.x - anchor.x;
            dy = msg.pt.y - anchor.y;
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
            done = true;
            break;
        default:
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            break;
        }
        if (!self.alive())
            return;
        place(hwnd, w, cancelled ? start : target());
        if (done)
            break;
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
}

} // namespace win16::user
