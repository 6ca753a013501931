// EDIT: a single-line text field with a caret and a selection.
//
// The text lives in the window text (so WM_GETTEXT and GetWindowText need
// nothing of ours); the control keeps the selection, the horizontal scroll
// and the limit.
#include <algorithm>
#include <cctype>
#include <string>

#include "gdi/scoped.h"
#include "user/controls/control_common.h"
#include "user/paint_dc.h"
#include "win16/message_params.h"
#include "win16/user_dialogs.h"

namespace win16::user::controls {
namespace {

// The limit of a field nobody limited (Win16's default for single-line
// fields).
constexpr int kDefaultLimit = 30000;
constexpr int kMargin = 3; // inside the sunken edge

struct EditState {
    int anchor = 0; // the selection's fixed end
    int caret = 0;  // the selection's moving end, where the caret stands
    int scroll = 0; // first visible character
    int limit = kDefaultLimit;
    bool focused = false;
    bool modified = false;
    bool tracking = false;
};

StateMap<EditState>& states() {
    return kernel::process_wide<StateMap<EditState>>();
}

DWORD style(HWND hwnd) {
    return style_of(hwnd);
}

std::string text_of(HWND hwnd) {
    return window_text(hwnd);
}

void store_text(HWND hwnd, const std::string& text) {
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int sel_start(const EditState& st) {
    return std::min(st.anchor, st.caret);
}
int sel_end(const EditState& st) {
    return std::max(st.anchor, st.caret);
}

RECT text_area(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    InflateRect(&r, -kMargin, -1);
    return r;
}

int width_of(HWND hwnd, const std::string& text, int from, int to) {
    if (to <= from) {
        return 0;
    }
    const gdi::WindowDc window_dc(GetDC(hwnd));
    const HDC dc = window_dc.get();
    const gdi::ScopedSelect font = select_font(hwnd, dc);
    return win16::crack_extent(GetTextExtent(dc, text.c_str() + from, to - from)).cx;
}

// Keeps the caret inside the visible part of the field.
void scroll_to_caret(HWND hwnd, EditState& st, const std::string& text) {
    const RECT area = text_area(hwnd);
    const int width = area.right - area.left;
    if (st.caret < st.scroll) {
        st.scroll = std::max(0, st.caret - 4);
    }
    while (st.scroll < st.caret && width_of(hwnd, text, st.scroll, st.caret) > width - 1) {
        ++st.scroll;
    }
    st.scroll = std::clamp(st.scroll, 0, static_cast<int>(text.size()));
}

int char_at(HWND hwnd, const EditState& st, const std::string& text, int x) {
    const RECT area = text_area(hwnd);
    const int target = x - area.left;
    int best = st.scroll;
    for (int i = st.scroll; i <= static_cast<int>(text.size()); ++i) {
        const int w = width_of(hwnd, text, st.scroll, i);
        if (w > target) {
            const int previous = width_of(hwnd, text, st.scroll, i - 1);
            return (target - previous) * 2 < (w - previous) ? i - 1 : i;
        }
        best = i;
    }
    return best;
}

void paint(HWND hwnd) {
    const user::PaintDc painting(hwnd);
    const HDC dc = painting.get();
    EditState& st = states().get(hwnd);
    const std::string text = text_of(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH background = control_color(hwnd, dc, CTLCOLOR_EDIT);
    COLORREF ink = GetTextColor(dc);
    const bool enabled = IsWindowEnabled(hwnd) != 0;
    if (!enabled) {
        ink = GetSysColor(COLOR_GRAYTEXT);
    }
    FillRect(dc, &client, background);
    const gdi::ScopedSelect font = select_font(hwnd, dc);
    const RECT area = text_area(hwnd);
    const int h = text_height(hwnd, dc);
    const int y = area.top + std::max(0, (area.bottom - area.top - h) / 2);
    SetBkMode(dc, TRANSPARENT);
    const int from = st.scroll;
    const int n = static_cast<int>(text.size());
    const bool show_selection =
        (st.focused || (style(hwnd) & ES_NOHIDESEL)) && sel_start(st) != sel_end(st);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    int x = area.left;
    // Three runs: before, inside and after the selection.
    const int cuts[4] = {from, std::clamp(sel_start(st), from, n), std::clamp(sel_end(st), from, n),
                         n};
    for (int run = 0; run < 3; ++run) {
        const int a = run == 0 ? cuts[0] : cuts[run];
        const int b = cuts[run + 1];
        if (b <= a) {
            continue;
        }
        const int w = win16::crack_extent(GetTextExtent(dc, text.c_str() + a, b - a)).cx;
        if (run == 1 && show_selection) {
            fill_sys(dc,
                     RECT{static_cast<int16_t>(x), static_cast<int16_t>(y),
                          static_cast<int16_t>(x + w), static_cast<int16_t>(y + h)},
                     COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, ink);
        }
        TextOut(dc, x, y, text.c_str() + a, b - a);
        x += w;
    }
    if (st.focused && sel_start(st) == sel_end(st) && st.caret >= from) {
        const int cx =
            area.left +
            win16::crack_extent(GetTextExtent(dc, text.c_str() + from, st.caret - from)).cx;
        fill_color(dc,
                   RECT{static_cast<int16_t>(cx), static_cast<int16_t>(y),
                        static_cast<int16_t>(cx + 1), static_cast<int16_t>(y + h)},
                   GetSysColor(COLOR_WINDOWTEXT));
    }
}

// Replaces the selection with `insert`; false (and EN_MAXTEXT) when the
// result would pass the limit or, without ES_AUTOHSCROLL, not fit.
bool replace_selection(HWND hwnd, EditState& st, std::string insert, bool notify) {
    std::string text = text_of(hwnd);
    if (style(hwnd) & ES_UPPERCASE) {
        for (char& c : insert) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    } else if (style(hwnd) & ES_LOWERCASE) {
        for (char& c : insert) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    const int start = sel_start(st);
    const int end = sel_end(st);
    const int room = st.limit - (static_cast<int>(text.size()) - (end - start));
    if (static_cast<int>(insert.size()) > room) {
        insert.resize(static_cast<std::size_t>(std::max(0, room)));
        if (notify) {
            notify_parent(hwnd, EN_MAXTEXT);
        }
        if (insert.empty() && start == end) {
            return false;
        }
    }
    std::string result = text.substr(0, static_cast<std::size_t>(start)) + insert +
                         text.substr(static_cast<std::size_t>(end));
    if (!(style(hwnd) & ES_AUTOHSCROLL) && !insert.empty()) {
        const RECT area = text_area(hwnd);
        if (width_of(hwnd, result, 0, static_cast<int>(result.size())) > area.right - area.left) {
            if (notify) {
                notify_parent(hwnd, EN_MAXTEXT);
            }
            return false;
        }
    }
    if (notify) {
        notify_parent(hwnd, EN_UPDATE);
    }
    store_text(hwnd, result);
    st.caret = st.anchor = start + static_cast<int>(insert.size());
    st.modified = true;
    scroll_to_caret(hwnd, st, result);
    InvalidateRect(hwnd, nullptr, FALSE);
    if (notify) {
        notify_parent(hwnd, EN_CHANGE);
    }
    return true;
}

void move_caret(HWND hwnd, EditState& st, int to, bool extend) {
    const std::string text = text_of(hwnd);
    st.caret = std::clamp(to, 0, static_cast<int>(text.size()));
    if (!extend) {
        st.anchor = st.caret;
    }
    scroll_to_caret(hwnd, st, text);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void key_down(HWND hwnd, EditState& st, WPARAM key) {
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const int length = GetWindowTextLength(hwnd);
    switch (key) {
    case VK_LEFT:
        if (!shift && sel_start(st) != sel_end(st)) {
            move_caret(hwnd, st, sel_start(st), false);
        } else {
            move_caret(hwnd, st, st.caret - 1, shift);
        }
        break;
    case VK_RIGHT:
        if (!shift && sel_start(st) != sel_end(st)) {
            move_caret(hwnd, st, sel_end(st), false);
        } else {
            move_caret(hwnd, st, st.caret + 1, shift);
        }
        break;
    case VK_HOME:
        move_caret(hwnd, st, 0, shift);
        break;
    case VK_END:
        move_caret(hwnd, st, length, shift);
        break;
    case VK_DELETE:
        if (style(hwnd) & ES_READONLY) {
            break;
        }
        if (sel_start(st) == sel_end(st)) {
            if (st.caret >= length) {
                break;
            }
            st.anchor = st.caret + 1;
        }
        replace_selection(hwnd, st, "", true);
        break;
    default:
        break;
    }
}

void character(HWND hwnd, EditState& st, WPARAM ch) {
    if (style(hwnd) & ES_READONLY) {
        return;
    }
    if (ch == VK_BACK) {
        if (sel_start(st) == sel_end(st)) {
            if (st.caret == 0) {
                return;
            }
            st.anchor = st.caret - 1;
        }
        replace_selection(hwnd, st, "", true);
        return;
    }
    if (ch < ' ' || ch > 0xFF) {
        return;
    }
    if (!replace_selection(hwnd, st, std::string(1, static_cast<char>(ch)), true)) {
        MessageBeep(0);
    }
}

} // namespace

LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    EditState& st = states().get(hwnd);
    switch (message) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFOCUS:
        st.focused = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        notify_parent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        st.focused = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        notify_parent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        const std::string text = text_of(hwnd);
        const int at = char_at(hwnd, st, text, crack_point(lParam).x);
        const bool shift = (wParam & MK_SHIFT) != 0;
        move_caret(hwnd, st, at, shift);
        st.tracking = true;
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st.tracking) {
            const std::string text = text_of(hwnd);
            move_caret(hwnd, st, char_at(hwnd, st, text, crack_point(lParam).x), true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (st.tracking) {
            st.tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        st.anchor = 0;
        move_caret(hwnd, st, GetWindowTextLength(hwnd), true);
        return 0;
    case WM_KEYDOWN:
        key_down(hwnd, st, wParam);
        return 0;
    case WM_CHAR:
        character(hwnd, st, wParam);
        return 0;
    case WM_SETTEXT: {
        std::string text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        if (static_cast<int>(text.size()) > st.limit) {
            text.resize(static_cast<std::size_t>(st.limit));
        }
        store_text(hwnd, text);
        st.anchor = st.caret = 0;
        st.scroll = 0;
        st.modified = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        notify_parent(hwnd, EN_UPDATE);
        notify_parent(hwnd, EN_CHANGE);
        return 1;
    }
    case EM_GETSEL:
        return static_cast<LRESULT>(
            selection_lparam(static_cast<WORD>(sel_start(st)), static_cast<WORD>(sel_end(st))));
    case EM_SETSEL: {
        const int length = GetWindowTextLength(hwnd);
        const auto [start, end] = crack_selection(static_cast<DWORD>(lParam));
        if (start == SELECTION_END) {
            // No selection: the caret stays where it is.
            st.anchor = st.caret;
        } else {
            st.anchor = std::min<int>(start, length);
            st.caret = end == SELECTION_END ? length : std::min<int>(end, length);
        }
        scroll_to_caret(hwnd, st, text_of(hwnd));
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }
    case EM_REPLACESEL:
        replace_selection(hwnd, st, lParam != 0 ? reinterpret_cast<const char*>(lParam) : "",
                          false);
        return 0;
    case EM_LIMITTEXT:
        st.limit = wParam == 0 ? kDefaultLimit : static_cast<int>(wParam);
        return 0;
    case EM_GETMODIFY:
        return st.modified ? 1 : 0;
    case EM_SETMODIFY:
        st.modified = wParam != 0;
        return 0;
    default:
        break;
    }
    return control_default_proc(hwnd, message, wParam, lParam, states());
}

} // namespace win16::user::controls
