// DefWindowProc: what a window does with the messages its procedure leaves.
#include <algorithm>
#include <cstring>

#include "user/geometry.h"
#include "user/input.h"
#include "user/menu/menu_bar.h"
#include "user/menu/system_menu.h"
#include "user/nonclient.h"
#include "user/paint.h"
#include "user/state.h"
#include "user/system.h"
#include "win16/gdi.h"
#include "win16/message_params.h"

using namespace win16::user;
namespace gdi = win16::gdi;
namespace kernel = win16::kernel;

namespace {

// The key (VK_MENU or VK_F10) whose release will enter the menu bar.
int g_menu_key = 0;

LRESULT erase_background(Window* w, HDC dc) {
    HBRUSH brush = resolve_brush(w->cls ? w->cls->background : HBRUSH());
    if (!brush)
        return 0;
    RECT rc{0, 0, static_cast<int16_t>(w->client.width()),
            static_cast<int16_t>(w->client.height())};
    FillRect(dc, &rc, brush);
    return 1;
}

LRESULT set_cursor(Window* w, WPARAM wParam, LPARAM lParam) {
    // A parent decides first for its children (and may destroy them).
    if (w->is_child() && w->parent) {
        const WindowRef self(w);
        if (SendMessage(w->parent->hwnd, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        if (!self.alive())
            return FALSE;
    }
    const win16::HitMessage cause = win16::crack_hit(lParam);
    const int hit = cause.hit;
    if (hit == HTCLIENT) {
        // Only the window under the pointer sets its class cursor; a parent
        // asked first leaves it to the child.
        if (HWND(static_cast<uint16_t>(wParam)) != w->hwnd)
            return FALSE;
        if (w->cls && w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return TRUE;
        }
        return FALSE;
    }
    if (hit == HTERROR && cause.message == WM_LBUTTONDOWN)
        MessageBeep(0);
    SetCursor(LoadCursor(HINSTANCE(), IDC_ARROW));
    return FALSE;
}

} // namespace

extern "C" LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    notify_message_observer(hwnd, message, wParam, lParam, Delivery::DefWindowProc);
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        if (cs && cs->lpszName)
            w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<RECT*>(lParam); // first member in both forms
        if (r) {
            DeviceRect c = client_for(w->style, w->ex_style, to_device(*r));
            if (const uint16_t bar = menu::bar_menu(w))
                c.top = std::min(c.bottom, c.top + menu::bar_height(bar, c.width()));
            *r = to_rect(c);
        }
        return 0;
    }
    case WM_NCHITTEST: {
        const POINT at = win16::crack_point(lParam);
        return hit_test(w, at.x, at.y);
    }
    case WM_NCPAINT:
        draw_nonclient(w);
        return 0;
    case WM_NCACTIVATE:
        w->active_caption = wParam != 0;
        draw_nonclient(w);
        return TRUE;
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<LPCSTR>(lParam);
        w->text = text ? text : "";
        if (has_caption(w->style))
            draw_nonclient(w);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPSTR>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        size_t n = std::min<size_t>(wParam - 1, w->text.size());
        std::memcpy(buffer, w->text.data(), n);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_ERASEBKGND:
        return erase_background(w, HDC(static_cast<uint16_t>(wParam)));
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MOVE: {
            // The caption's drag says where the press was; the system
            // menu's Move starts the keyboard loop.
            if ((wParam & 0x000F) != HTCAPTION) {
                track_with_keys(w, false);
                return 0;
            }
            drag_window(w, win16::crack_point(lParam));
            return 0;
        }
        case SC_SIZE:
            if ((w->style & WS_THICKFRAME) && !w->maximized)
                track_with_keys(w, true);
            return 0;
        case SC_MOUSEMENU:
            if ((wParam & 0x000F) == HTMENU) {
                const POINT at = win16::crack_point(lParam);
                menu::BarStart start;
                start.item = menu::bar_item_at(w, at.x, at.y);
                start.mouse = start.drop = true;
                if (start.item >= 0)
                    menu::run_menus(w, start, false);
                return 0;
            }
            menu::open_system_menu(w, false, static_cast<DWORD>(GetMessageTime()));
            return 0;
        case SC_KEYMENU: {
            // Alt+Space opens the system menu; Alt with a letter, Alt alone
            // and F10 the menu bar.
            const WPARAM key = LOWORD(static_cast<DWORD>(lParam));
            menu::BarStart start;
            start.key = key;
            if (key == ' ')
                menu::run_menus(w, start, true);
            else if (menu::bar_menu(w))
                menu::run_menus(w, start, false);
            return 0;
        }
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        default:
            return 0;
        }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION && !w->maximized)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
        else if (wParam == HTSYSMENU)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lParam);
        else if (wParam == HTMENU)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lParam);
        else if (wParam == HTMAXBUTTON)
            track_maximize_box(w);
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTSYSMENU)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        else if (wParam == HTMAXBUTTON)
            track_maximize_box(w); // the second press of a quick pair is a press too
        else if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
            SendMessage(hwnd, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_SYSCHAR:
        // Alt with a character opens the top-level window's menus (Space
        // its system menu), from whichever of its windows has the focus.
        if (lParam & (1L << 29))
            SendMessage(top_level_of(w)->hwnd, WM_SYSCOMMAND, SC_KEYMENU,
                        static_cast<LPARAM>(wParam));
        return 0;
    case WM_NCDESTROY:
        menu::drop_system_menu(hwnd);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt pressed and let go with nothing between, or F10, enters the
        // menu bar when the key comes up.
        if (wParam != VK_MENU && wParam != VK_F10)
            g_menu_key = 0;
        else if (!(lParam & (1L << 30))) // not the key's auto-repeat
            g_menu_key = static_cast<int>(wParam);
        // Alt+F4 closes the top-level window through its system command.
        if (wParam == VK_F4 && (lParam & (1L << 29)))
            SendMessage(top_level_of(w)->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
        if (g_menu_key != 0 && static_cast<int>(wParam) == g_menu_key) {
            g_menu_key = 0;
            SendMessage(top_level_of(w)->hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_KEYDOWN:
        g_menu_key = 0;
        return 0;
    case WM_ACTIVATE:
        if (win16::crack_activate(wParam, lParam).state != WA_INACTIVE)
            SetFocus(hwnd);
        return 0;
    case WM_SETCURSOR:
        return set_cursor(w, wParam, lParam);
    case WM_MOUSEACTIVATE:
        if (w->is_child() && w->parent) {
            if (LRESULT r = SendMessage(w->parent->hwnd, WM_MOUSEACTIVATE, wParam, lParam))
                return r;
        }
        return MA_ACTIVATE;
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        const WindowRef self(w);
        if (!(wp->flags & SWP_NOMOVE)) {
            int ox, oy;
            child_origin(w->parent, ox, oy);
            SendMessage(hwnd, WM_MOVE, 0,
                        win16::point_lparam(w->client.left - ox, w->client.top - oy));
        }
        if (!(wp->flags & SWP_NOSIZE) || (wp->flags & SWP_FRAMECHANGED)) {
            if (Window* again = self.get())
                SendMessage(hwnd, WM_SIZE, again->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                            win16::size_lparam(again->client.width(), again->client.height()));
        }
        return 0;
    }
    case WM_CTLCOLOR: {
        HDC dc = win16::crack_ctlcolor(wParam, lParam).dc;
        SetTextColor(dc, sys_color(COLOR_WINDOWTEXT));
        SetBkColor(dc, sys_color(COLOR_WINDOW));
        return win16::ctlcolor_result(sys_brush(COLOR_WINDOW));
    }
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
        return TRUE;
    default:
        return 0;
    }
}
