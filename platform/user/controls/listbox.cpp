// LISTBOX: a single-selection list of strings, sorted or in insertion
// order, with a vertical scroll bar once the items do not fit.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/scoped.h"
#include "user/controls/control_common.h"
#include "user/paint_dc.h"
#include "win16/message_params.h"
#include "win16/user_dialogs.h"

namespace win16::user::controls {
namespace {

struct Item {
    std::string text;
    DWORD data = 0;
};

struct ListState {
    std::vector<Item> items;
    int selection = -1;
    int caret = 0;
    int top = 0;
    bool focused = false;
    bool tracking = false;
    HWND scroll;
};

StateMap<ListState>& states() {
    return kernel::process_wide<StateMap<ListState>>();
}

// The sunken 3-D edge. With WS_BORDER it is the list's frame, outside the
// client area as Win16 keeps a border; without, it is drawn inside.
constexpr int kBorder = 2;

int inner_edge(HWND hwnd) {
    return (style_of(hwnd) & WS_BORDER) ? 0 : kBorder;
}

bool notifies(HWND hwnd) {
    return (style_of(hwnd) & LBS_NOTIFY) != 0;
}

int compare_nocase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca - cb;
        }
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool has_prefix_nocase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

int item_height(HWND hwnd) {
    const gdi::WindowDc dc(GetDC(hwnd));
    return text_height(hwnd, dc.get());
}

RECT list_area(HWND hwnd, const ListState& st) {
    RECT r;
    GetClientRect(hwnd, &r);
    InflateRect(&r, -inner_edge(hwnd), -inner_edge(hwnd));
    if (st.scroll && (style_of(st.scroll) & WS_VISIBLE)) {
        r.right = static_cast<int16_t>(r.right - GetSystemMetrics(SM_CXVSCROLL) + 1);
    }
    return r;
}

struct Place {
    int x, y, width, height;
};

// Where the scroll bar goes in the client area. Inside the drawn edge it
// covers the edge's inner line; on a bordered list it runs along the client
// area's right side.
Place scroll_place(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int edge = inner_edge(hwnd);
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    const int overlap = edge > 0 ? 1 : 0;
    return Place{client.right - width - edge + overlap, edge, width, client.bottom - 2 * edge};
}

int visible_rows(HWND hwnd, const ListState& st) {
    const RECT r = list_area(hwnd, st);
    return std::max(1, (r.bottom - r.top) / item_height(hwnd));
}

void update_scroll(HWND hwnd, ListState& st) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int edge = inner_edge(hwnd);
    const int rows = std::max(1, (client.bottom - client.top - 2 * edge) / item_height(hwnd));
    const int count = static_cast<int>(st.items.size());
    const bool needed = count > rows;
    if (needed && !st.scroll) {
        const Place bar = scroll_place(hwnd);
        st.scroll = CreateWindow("SCROLLBAR", "", WS_CHILD | SBS_VERT, bar.x, bar.y, bar.width,
                                 bar.height, hwnd, HMENU(), HINSTANCE(), nullptr);
    }
    if (!st.scroll) {
        return;
    }
    const int max_top = std::max(0, count - rows);
    st.top = std::clamp(st.top, 0, max_top);
    SendMessage(st.scroll, kMsgSetScroll, static_cast<WPARAM>(st.top), range_lparam(0, max_top));
    // The bar's own style, not IsWindowVisible: the list may be hidden.
    if (needed != ((style_of(st.scroll) & WS_VISIBLE) != 0)) {
        ShowWindow(st.scroll, needed ? SW_SHOWNA : SW_HIDE);
    }
}

// Without LBS_NOINTEGRALHEIGHT the list shortens itself to whole items, so
// that no sliver of a cut item shows below the last one. True when it
// resized (the WM_SIZE of that resize has done the rest).
bool fit_to_whole_items(HWND hwnd) {
    if (style_of(hwnd) & LBS_NOINTEGRALHEIGHT) {
        return false;
    }
    RECT client, window;
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &window);
    const int h = item_height(hwnd);
    const int edge = inner_edge(hwnd);
    const int inside = client.bottom - client.top - 2 * edge;
    const int wanted = std::max(1, inside / h) * h + 2 * edge;
    const int extra = client.bottom - client.top - wanted;
    if (extra <= 0) {
        return false; // whole already, or too small for even one item
    }
    SetWindowPos(hwnd, HWND(), 0, 0, window.right - window.left, window.bottom - window.top - extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void ensure_visible(HWND hwnd, ListState& st, int index) {
    if (index < 0) {
        return;
    }
    const int rows = visible_rows(hwnd, st);
    if (index < st.top) {
        st.top = index;
    } else if (index >= st.top + rows) {
        st.top = index - rows + 1;
    }
    update_scroll(hwnd, st);
}

void redraw(HWND hwnd) {
    if ((style_of(hwnd) & LBS_NOREDRAW) == 0) {
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

void paint(HWND hwnd) {
    const user::PaintDc painting(hwnd);
    const HDC dc = painting.get();
    ListState& st = states().get(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH background = control_color(hwnd, dc, CTLCOLOR_LISTBOX);
    const COLORREF text_color = GetTextColor(dc);
    if (inner_edge(hwnd) > 0) {
        RECT edge = client;
        sunken_border(dc, edge);
    }
    const RECT area = list_area(hwnd, st);
    FillRect(dc, &area, background);
    const gdi::ScopedSelect font = select_font(hwnd, dc);
    SetBkMode(dc, TRANSPARENT);
    const int h = item_height(hwnd);
    const bool enabled = IsWindowEnabled(hwnd) != 0;
    for (int i = st.top; i < static_cast<int>(st.items.size()); ++i) {
        const int y = area.top + (i - st.top) * h;
        if (y >= area.bottom) {
            break;
        }
        RECT row{area.left, static_cast<int16_t>(y), area.right,
                 static_cast<int16_t>(std::min<int>(y + h, area.bottom))};
        if (i == st.selection) {
            fill_sys(dc, row, COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, enabled ? text_color : GetSysColor(COLOR_GRAYTEXT));
        }
        RECT text = row;
        text.left = static_cast<int16_t>(text.left + 2);
        DrawText(dc, st.items[i].text.c_str(), -1, &text,
                 DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
        if (st.focused && i == st.caret) {
            focus_rect(dc, row, i == st.selection ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_color);
        }
    }
}

// Selects `index` (-1: none); answers whether the selection changed.
bool select(HWND hwnd, ListState& st, int index) {
    if (index >= static_cast<int>(st.items.size())) {
        index = -1;
    }
    if (index >= 0) {
        st.caret = index;
        ensure_visible(hwnd, st, index);
    }
    const bool changed = st.selection != index;
    st.selection = index;
    redraw(hwnd);
    return changed;
}

void user_select(HWND hwnd, ListState& st, int index) {
    if (select(hwnd, st, index) && notifies(hwnd)) {
        notify_parent(hwnd, LBN_SELCHANGE);
    }
}

int index_at(HWND hwnd, const ListState& st, LPARAM lParam) {
    const RECT area = list_area(hwnd, st);
    const int16_t y = crack_point(lParam).y;
    const int row = std::clamp(y, area.top, static_cast<int16_t>(area.bottom - 1)) - area.top;
    const int index = st.top + row / item_height(hwnd);
    return std::min(index, static_cast<int>(st.items.size()) - 1);
}

int insert(HWND hwnd, ListState& st, int index, const char* text) {
    Item item;
    item.text = text != nullptr ? text : "";
    if (index < 0 || index > static_cast<int>(st.items.size())) {
        index = static_cast<int>(st.items.size());
    }
    st.items.insert(st.items.begin() + index, std::move(item));
    if (st.selection >= index) {
        ++st.selection;
    }
    update_scroll(hwnd, st);
    redraw(hwnd);
    return index;
}

int find(const ListState& st, int start, const char* text, bool exact) {
    const int count = static_cast<int>(st.items.size());
    if (count == 0 || text == nullptr) {
        return LB_ERR;
    }
    // The search begins after `start` and wraps round to it.
    const int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        const std::string& t = st.items[i].text;
        if (exact ? compare_nocase(t, text) == 0 : has_prefix_nocase(t, text)) {
            return i;
        }
    }
    return LB_ERR;
}

void key_down(HWND hwnd, ListState& st, WPARAM key) {
    const int count = static_cast<int>(st.items.size());
    if (count == 0) {
        return;
    }
    const int current = st.selection >= 0 ? st.selection : st.caret;
    const int page = std::max(1, visible_rows(hwnd, st) - 1);
    int target = current;
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        target = st.selection < 0 ? 0 : current - 1;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        target = st.selection < 0 ? 0 : current + 1;
        break;
    case VK_PRIOR:
        target = current - page;
        break;
    case VK_NEXT:
        target = current + page;
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = count - 1;
        break;
    default:
        return;
    }
    user_select(hwnd, st, std::clamp(target, 0, count - 1));
}

LRESULT copy_text(const ListState& st, int index, LPARAM buffer) {
    if (index < 0 || index >= static_cast<int>(st.items.size())) {
        return LB_ERR;
    }
    const std::string& t = st.items[index].text;
    if (buffer != 0) {
        std::memcpy(reinterpret_cast<char*>(buffer), t.c_str(), t.size() + 1);
    }
    return static_cast<LRESULT>(t.size());
}

} // namespace

LRESULT CALLBACK listbox_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ListState& st = states().get(hwnd);
    const int count = static_cast<int>(st.items.size());
    const auto index = static_cast<int16_t>(wParam);
    switch (message) {
    case WM_NCCREATE:
        // The bar is a child control of the list, not a part of its frame.
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style_of(hwnd) & ~WS_VSCROLL));
        break;
    case WM_NCCALCSIZE:
        if (style_of(hwnd) & WS_BORDER) {
            auto* r = reinterpret_cast<RECT*>(lParam); // first member in both forms
            if (r != nullptr) {
                InflateRect(r, -kBorder, -kBorder);
                r->right = std::max(r->left, r->right);
                r->bottom = std::max(r->top, r->bottom);
            }
            return 0;
        }
        break;
    case WM_NCPAINT:
        if (style_of(hwnd) & WS_BORDER) {
            const gdi::WindowDc dc(GetWindowDC(hwnd));
            RECT r;
            GetWindowRect(hwnd, &r);
            OffsetRect(&r, -r.left, -r.top);
            if (dc.get()) {
                sunken_border(dc.get(), r);
            }
            return 0;
        }
        break;
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        if (fit_to_whole_items(hwnd)) {
            return 0;
        }
        if (st.scroll) {
            const Place bar = scroll_place(hwnd);
            MoveWindow(st.scroll, bar.x, bar.y, bar.width, bar.height, TRUE);
        }
        update_scroll(hwnd, st);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        st.focused = true;
        redraw(hwnd);
        if (notifies(hwnd)) {
            notify_parent(hwnd, LBN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        st.focused = false;
        redraw(hwnd);
        if (notifies(hwnd)) {
            notify_parent(hwnd, LBN_KILLFOCUS);
        }
        return 0;
    case WM_ENABLE:
        redraw(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        if (count > 0) {
            st.tracking = true;
            SetCapture(hwnd);
            user_select(hwnd, st, index_at(hwnd, st, lParam));
        }
        return 0;
    case WM_MOUSEMOVE:
        if (st.tracking && count > 0) {
            user_select(hwnd, st, index_at(hwnd, st, lParam));
        }
        return 0;
    case WM_LBUTTONUP:
        if (st.tracking) {
            st.tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        if (count > 0) {
            user_select(hwnd, st, index_at(hwnd, st, lParam));
            if (notifies(hwnd)) {
                notify_parent(hwnd, LBN_DBLCLK);
            }
        }
        return 0;
    case WM_KEYDOWN:
        key_down(hwnd, st, wParam);
        return 0;
    case WM_CHAR:
        if (wParam > ' ' && count > 0) {
            // A letter selects the next item that begins with it.
            const char prefix[2] = {static_cast<char>(wParam), '\0'};
            const int found = find(st, st.selection >= 0 ? st.selection : -1, prefix, false);
            if (found != LB_ERR) {
                user_select(hwnd, st, found);
            }
        }
        return 0;
    case WM_VSCROLL: {
        const int rows = visible_rows(hwnd, st);
        int top = st.top;
        switch (wParam) {
        case SB_LINEUP:
            top -= 1;
            break;
        case SB_LINEDOWN:
            top += 1;
            break;
        case SB_PAGEUP:
            top -= rows;
            break;
        case SB_PAGEDOWN:
            top += rows;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            top = crack_scroll(wParam, lParam).position;
            break;
        case SB_TOP:
            top = 0;
            break;
        case SB_BOTTOM:
            top = count;
            break;
        default:
            return 0;
        }
        st.top = std::max(0, top);
        update_scroll(hwnd, st);
        redraw(hwnd);
        return 0;
    }
    case LB_ADDSTRING: {
        const char* text = reinterpret_cast<const char*>(lParam);
        int at = count;
        if (style_of(hwnd) & LBS_SORT) {
            const std::string t = text != nullptr ? text : "";
            at = static_cast<int>(std::upper_bound(st.items.begin(), st.items.end(), t,
                                                   [](const std::string& a, const Item& b) {
                                                       return compare_nocase(a, b.text) < 0;
                                                   }) -
                                  st.items.begin());
        }
        return insert(hwnd, st, at, text);
    }
    case LB_INSERTSTRING:
        if (index > count) {
            return LB_ERR;
        }
        return insert(hwnd, st, index, reinterpret_cast<const char*>(lParam));
    case LB_DELETESTRING:
        if (index < 0 || index >= count) {
            return LB_ERR;
        }
        st.items.erase(st.items.begin() + index);
        if (st.selection == index) {
            st.selection = -1;
        } else if (st.selection > index) {
            --st.selection;
        }
        st.caret = std::clamp(st.caret, 0, std::max(0, count - 2));
        update_scroll(hwnd, st);
        redraw(hwnd);
        return count - 1;
    case LB_RESETCONTENT:
        st.items.clear();
        st.selection = -1;
        st.caret = 0;
        st.top = 0;
        update_scroll(hwnd, st);
        redraw(hwnd);
        return LB_OKAY;
    case LB_GETCOUNT:
        return count;
    case LB_GETCURSEL:
        return st.selection;
    case LB_SETCURSEL:
        select(hwnd, st, index);
        return (index < 0 || index >= count) ? LB_ERR : index;
    case LB_GETSEL:
        if (index < 0 || index >= count) {
            return LB_ERR;
        }
        return index == st.selection ? 1 : 0;
    case LB_GETTEXT:
        return copy_text(st, index, lParam);
    case LB_GETTEXTLEN:
        return (index < 0 || index >= count) ? LB_ERR
                                             : static_cast<LRESULT>(st.items[index].text.size());
    case LB_FINDSTRING:
        return find(st, index, reinterpret_cast<const char*>(lParam), false);
    case LB_FINDSTRINGEXACT:
        return find(st, index, reinterpret_cast<const char*>(lParam), true);
    case LB_SELECTSTRING: {
        const int found = find(st, index, reinterpret_cast<const char*>(lParam), false);
        if (found != LB_ERR) {
            select(hwnd, st, found);
        }
        return found;
    }
    case LB_GETTOPINDEX:
        return st.top;
    case LB_SETTOPINDEX:
        if (index < 0 || index >= std::max(1, count)) {
            return LB_ERR;
        }
        st.top = index;
        update_scroll(hwnd, st);
        redraw(hwnd);
        return LB_OKAY;
    case LB_GETITEMDATA:
        return (index < 0 || index >= count) ? LB_ERR : static_cast<LRESULT>(st.items[index].data);
    case LB_SETITEMDATA:
        if (index < 0 || index >= count) {
            return LB_ERR;
        }
        st.items[index].data = static_cast<DWORD>(lParam);
        return LB_OKAY;
    case LB_GETITEMHEIGHT:
        return item_height(hwnd);
    case LB_GETITEMRECT: {
        if (index < 0 || index >= count || lParam == 0) {
            return LB_ERR;
        }
        const RECT area = list_area(hwnd, st);
        const int h = item_height(hwnd);
        auto* r = reinterpret_cast<RECT*>(lParam);
        *r = RECT{area.left, static_cast<int16_t>(area.top + (index - st.top) * h), area.right,
                  static_cast<int16_t>(area.top + (index - st.top + 1) * h)};
        return LB_OKAY;
    }
    case WM_SETFONT:
        set_font(hwnd, HFONT(static_cast<uint16_t>(wParam)));
        if (!fit_to_whole_items(hwnd)) {
            update_scroll(hwnd, st);
        }
        if (crack_flag(lParam)) {
            redraw(hwnd);
        }
        return 0;
    default:
        break;
    }
    return control_default_proc(hwnd, message, wParam, lParam, states());
}

} // namespace win16::user::controls
