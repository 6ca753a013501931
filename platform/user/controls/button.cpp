// BUTTON: push buttons, check boxes, radio buttons and group boxes.
#include <algorithm>

#include "gdi/scoped.h"
#include "user/controls/control_common.h"
#include "user/paint_dc.h"
#include "user/system.h"
#include "win16/message_params.h"
#include "win16/user_dialogs.h"

namespace win16::user::controls {
namespace {

struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false; // drawn pressed in (mouse held down over it, or space held)
    bool focused = false;
    bool tracking = false; // the mouse button went down on it
};

StateMap<ButtonState>& states() {
    return kernel::process_wide<StateMap<ButtonState>>();
}

UINT kind_of(HWND hwnd) {
    return style_of(hwnd) & 0x0F;
}

bool is_radio(UINT kind) {
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}
bool is_check(UINT kind) {
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
           kind == BS_AUTO3STATE;
}

void draw_label(HWND hwnd, HDC dc, RECT rect, UINT format, bool enabled) {
    const std::string text = window_text(hwnd);
    SetBkMode(dc, TRANSPARENT);
    if (!enabled) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    DrawText(dc, text.c_str(), -1, &rect, format);
}

void paint_push(HWND hwnd, HDC dc, const RECT& client, const ButtonState& st, bool enabled) {
    const bool is_default = kind_of(hwnd) == BS_DEFPUSHBUTTON;
    control_color(hwnd, dc, CTLCOLOR_BTN);
    RECT r = client;
    // The outline: black, thicker on the default button.
    frame_3d(dc, r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
    if (is_default) {
        frame_3d(dc, r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    fill_sys(dc, r, COLOR_BTNFACE);
    if (st.pushed) {
        frame_3d(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE));
    } else {
        frame_3d(dc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        frame_3d(dc, inner, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    RECT text = r;
    if (st.pushed) {
        OffsetRect(&text, 1, 1);
    }
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    draw_label(hwnd, dc, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
    if (st.focused) {
        RECT f = r;
        InflateRect(&f, -4, -3);
        focus_rect(dc, f, GetSysColor(COLOR_BTNTEXT));
    }
}

void paint_check_or_radio(HWND hwnd, HDC dc, const RECT& client, const ButtonState& st,
                          bool enabled) {
    HBRUSH background = control_color(hwnd, dc, CTLCOLOR_BTN);
    FillRect(dc, &client, background);
    const int height = client.bottom - client.top;
    // The classic box and circle: 12 pixels at 96 dpi, grown with the text
    // on a large-font screen, never taller than the control.
    const int box = std::clamp(scaled_to_screen(12), 6, std::max(6, height));
    const bool left_text = (style_of(hwnd) & BS_LEFTTEXT) != 0;
    const int top = client.top + (height - box) / 2;
    const int left = left_text ? client.right - box : client.left;
    RECT b{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(left + box),
           static_cast<int16_t>(top + box)};
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF paper = GetSysColor(COLOR_WINDOW);
    // Held down, the outline doubles, as the classic controls show a press.
    const int line = st.pushed ? 2 : 1;
    if (is_radio(kind_of(hwnd))) {
        const gdi::ScopedSelect select_brush(dc, solid_brush(paper));
        const gdi::GdiObject<HPEN> pen(CreatePen(PS_INSIDEFRAME, line, frame));
        const gdi::ScopedSelect select_pen(dc, pen.get());
        Ellipse(dc, b.left, b.top, b.right, b.bottom);
        if (st.check == BST_CHECKED) {
            SelectObject(dc, solid_brush(ink));
            SelectObject(dc, GetStockObject(NULL_PEN));
            const int inset = (box + 1) / 4;
            Ellipse(dc, b.left + inset, b.top + inset, b.right - inset + 1, b.bottom - inset + 1);
        }
    } else {
        fill_color(dc, b, st.check == BST_INDETERMINATE ? GetSysColor(COLOR_BTNFACE) : paper);
        RECT edge = b;
        for (int i = 0; i < line; ++i) {
            frame_3d(dc, edge, frame, frame);
            InflateRect(&edge, -1, -1);
        }
        if (st.check != BST_UNCHECKED) {
            const COLORREF mark = st.check == BST_INDETERMINATE ? GetSysColor(COLOR_GRAYTEXT) : ink;
            // The cross from corner to corner inside the outline.
            for (int i = 1; i < box - 1; ++i) {
                SetPixel(dc, b.left + i, b.top + i, mark);
                SetPixel(dc, b.right - 1 - i, b.top + i, mark);
            }
        }
    }
    RECT text = client;
    if (left_text) {
        text.right = static_cast<int16_t>(b.left - 4);
    } else {
        text.left = static_cast<int16_t>(b.right + 4);
    }
    draw_label(hwnd, dc, text, (left_text ? DT_RIGHT : DT_LEFT) | DT_VCENTER | DT_SINGLELINE,
               enabled);
    if (st.focused) {
        RECT f = text;
        const std::string label = window_text(hwnd);
        const DWORD extent = text_extent(hwnd, dc, label);
        const int th = text_height(hwnd, dc);
        f.top = static_cast<int16_t>(client.top + (height - th) / 2 - 1);
        f.bottom = static_cast<int16_t>(f.top + th + 2);
        if (left_text) {
            f.left = static_cast<int16_t>(f.right - win16::crack_extent(extent).cx - 2);
        } else {
            f.right = static_cast<int16_t>(
                std::min<int>(f.left + win16::crack_extent(extent).cx + 2, client.right));
            f.left = static_cast<int16_t>(f.left - 1);
        }
        focus_rect(dc, f, GetSysColor(COLOR_BTNTEXT));
    }
}

void paint_group(HWND hwnd, HDC dc, const RECT& client, bool enabled) {
    HBRUSH background = control_color(hwnd, dc, CTLCOLOR_BTN);
    const int th = text_height(hwnd, dc);
    RECT frame = client;
    frame.top = static_cast<int16_t>(client.top + th / 2);
    // One line in the window frame's colour, broken by the label.
    frame_3d(dc, frame, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
    const std::string text = window_text(hwnd);
    if (!text.empty()) {
        const DWORD extent = text_extent(hwnd, dc, text);
        RECT label{static_cast<int16_t>(client.left + 6), client.top,
                   static_cast<int16_t>(client.left + 10 + win16::crack_extent(extent).cx),
                   static_cast<int16_t>(client.top + th)};
        FillRect(dc, &label, background);
        label.left = static_cast<int16_t>(label.left + 2);
        draw_label(hwnd, dc, label, DT_LEFT | DT_SINGLELINE, enabled);
    }
}

void paint(HWND hwnd) {
    const user::PaintDc painting(hwnd);
    const HDC dc = painting.get();
    RECT client;
    GetClientRect(hwnd, &client);
    const gdi::ScopedSelect font = select_font(hwnd, dc);
    const ButtonState& st = states().get(hwnd);
    const bool enabled = IsWindowEnabled(hwnd) != 0;
    const UINT kind = kind_of(hwnd);
    if (kind == BS_GROUPBOX) {
        paint_group(hwnd, dc, client, enabled);
    } else if (is_check(kind) || is_radio(kind)) {
        paint_check_or_radio(hwnd, dc, client, st, enabled);
    } else {
        paint_push(hwnd, dc, client, st, enabled);
    }
}

void set_pushed(HWND hwnd, bool pushed) {
    ButtonState& st = states().get(hwnd);
    if (st.pushed != pushed) {
        st.pushed = pushed;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

// An auto radio button checks itself and clears the others of its group:
// the buttons from the previous WS_GROUP control up to the next one.
void check_in_group(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    HWND next = hwnd;
    for (int guard = 0; guard < 1000; ++guard) {
        next = GetNextDlgGroupItem(parent, next, FALSE);
        if (!next || next == hwnd) {
            break;
        }
        if (is_radio(kind_of(next))) {
            SendMessage(next, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
    SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

void click(HWND hwnd) {
    const UINT kind = kind_of(hwnd);
    ButtonState& st = states().get(hwnd);
    if (kind == BS_AUTOCHECKBOX) {
        SendMessage(hwnd, BM_SETCHECK, st.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    } else if (kind == BS_AUTO3STATE) {
        SendMessage(hwnd, BM_SETCHECK, (st.check + 1) % 3, 0);
    } else if (kind == BS_AUTORADIOBUTTON) {
        check_in_group(hwnd);
    }
    notify_parent(hwnd, BN_CLICKED);
}

bool inside(HWND hwnd, LPARAM lParam) {
    RECT client;
    GetClientRect(hwnd, &client);
    return PtInRect(&client, crack_point(lParam)) != 0;
}

} // namespace

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE: {
        const UINT kind = kind_of(hwnd);
        if (kind == BS_GROUPBOX) {
            return DLGC_STATIC;
        }
        if (kind == BS_DEFPUSHBUTTON) {
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        }
        if (kind == BS_PUSHBUTTON) {
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        }
        return is_radio(kind) ? DLGC_BUTTON | DLGC_RADIOBUTTON : DLGC_BUTTON;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (kind_of(hwnd) == BS_GROUPBOX) {
            return 0;
        }
        states().get(hwnd).tracking = true;
        SetCapture(hwnd);
        SetFocus(hwnd);
        set_pushed(hwnd, true);
        return 0;
    case WM_MOUSEMOVE:
        if (states().get(hwnd).tracking) {
            set_pushed(hwnd, inside(hwnd, lParam));
        }
        return 0;
    case WM_LBUTTONUP: {
        ButtonState& st = states().get(hwnd);
        if (!st.tracking) {
            return 0;
        }
        st.tracking = false;
        const bool was_pushed = st.pushed;
        ReleaseCapture();
        set_pushed(hwnd, false);
        if (was_pushed && inside(hwnd, lParam)) {
            click(hwnd);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && kind_of(hwnd) != BS_GROUPBOX) {
            set_pushed(hwnd, true);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE && states().get(hwnd).pushed) {
            set_pushed(hwnd, false);
            click(hwnd);
            return 0;
        }
        break;
    case kMsgClick:
        if (IsWindowEnabled(hwnd)) {
            click(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
        states().get(hwnd).focused = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS: {
        ButtonState& st = states().get(hwnd);
        st.focused = false;
        if (st.pushed && !st.tracking) {
            st.pushed = false;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_CANCELMODE:
        if (states().get(hwnd).tracking) {
            states().get(hwnd).tracking = false;
            ReleaseCapture();
            set_pushed(hwnd, false);
        }
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETTEXT: {
        const LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case BM_GETCHECK:
        return static_cast<LRESULT>(states().get(hwnd).check);
    case BM_SETCHECK: {
        ButtonState& st = states().get(hwnd);
        const UINT kind = kind_of(hwnd);
        UINT value = wParam;
        if (kind != BS_3STATE && kind != BS_AUTO3STATE && value > BST_CHECKED) {
            value = BST_CHECKED;
        }
        if ((is_check(kind) || is_radio(kind)) && st.check != value) {
            st.check = value;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    }
    case BM_GETSTATE: {
        const ButtonState& st = states().get(hwnd);
        return static_cast<LRESULT>(st.check | (st.pushed ? BST_PUSHED : 0) |
                                    (st.focused ? BST_FOCUS : 0));
    }
    case BM_SETSTATE:
        set_pushed(hwnd, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        const DWORD style = (style_of(hwnd) & ~0x0FUL) | (wParam & 0x0F);
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
        if (crack_flag(lParam)) {
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    }
    default:
        break;
    }
    return control_default_proc(hwnd, message, wParam, lParam, states());
}

} // namespace win16::user::controls
