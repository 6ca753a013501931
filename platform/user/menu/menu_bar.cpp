#include "user/menu/menu_bar.h"

#include <algorithm>
#include <string>

#include "gdi/scoped.h"
#include "user/menu/popup_layout.h"
#include "user/nonclient.h"
#include "user/system.h"
#include "win16/gdi.h"

namespace win16::user::menu {
namespace {

HWND g_highlight_window;
int g_highlight_index = -1;

std::string label_of(const MenuItem& item) {
    const auto tab = item.text.find('\t');
    return tab == std::string::npos ? item.text : item.text.substr(0, tab);
}

RECT rect_of(int l, int t, int r, int b) {
    return RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r),
                static_cast<int16_t>(b)};
}

} // namespace

uint16_t bar_menu(const Window* w) {
    if (w == nullptr || w->is_child() || w->id == 0) {
        return 0;
    }
    return find_menu(w->id) != nullptr ? w->id : 0;
}

BarLayout layout_bar(const Menu& menu, int width) {
    const gdi::WindowDc screen(GetDC(HWND()));
    const HDC dc = screen.get();
    const gdi::ScopedSelect font(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // A character's width of space on either side of each title.
    const int pad = std::max(4, static_cast<int>(tm.tmAveCharWidth));
    const int row_h = GetSystemMetrics(SM_CYMENU);
    BarLayout layout;
    int x = 0;
    int row = 0;
    for (const MenuItem& item : menu.items) {
        const int w = item.is_separator() ? pad : label_width(dc, label_of(item)) + 2 * pad;
        const bool forced = (item.flags & (MF_MENUBREAK | MF_MENUBARBREAK)) != 0;
        if (x > 0 && (forced || x + w > width)) {
            ++row;
            x = 0;
        }
        layout.items.push_back(rect_of(x, row * row_h, x + w, (row + 1) * row_h));
        x += w;
    }
    // An item marked MF_HELP goes, with the items after it on its row, to
    // the right end of the row.
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        if (!(menu.items[i].flags & MF_HELP)) {
            continue;
        }
        std::size_t end = i;
        while (end + 1 < layout.items.size() && layout.items[end + 1].top == layout.items[i].top) {
            ++end;
        }
        const int shift = width - layout.items[end].right;
        for (std::size_t k = i; k <= end && shift > 0; ++k) {
            OffsetRect(&layout.items[k], shift, 0);
        }
        break;
    }
    // The line that ends the bar belongs to its last row.
    layout.height = (row + 1) * row_h;
    for (RECT& r : layout.items) {
        if (r.bottom == layout.height) {
            r.bottom = static_cast<int16_t>(r.bottom - 1);
        }
    }
    return layout;
}

int bar_height(uint16_t handle, int width) {
    const Menu* menu = find_menu(handle);
    return menu != nullptr ? layout_bar(*menu, width).height : 0;
}

std::optional<PlacedBar> placed_bar(const Window* w) {
    const uint16_t handle = bar_menu(w);
    const Menu* menu = find_menu(handle);
    if (menu == nullptr) {
        return std::nullopt;
    }
    // The bar sits where the client area would begin without it.
    const DeviceRect inside = client_for(w->style, w->ex_style, w->rect);
    PlacedBar bar;
    bar.left = inside.left;
    bar.top = inside.top;
    bar.layout = layout_bar(*menu, inside.width());
    return bar;
}

int bar_item_at(const Window* w, int x, int y) {
    const auto bar = placed_bar(w);
    if (!bar) {
        return -1;
    }
    const POINT local{static_cast<int16_t>(x - bar->left), static_cast<int16_t>(y - bar->top)};
    const Menu* menu = find_menu(bar_menu(w));
    for (std::size_t i = 0; i < bar->layout.items.size(); ++i) {
        if (PtInRect(&bar->layout.items[i], local) && !menu->items[i].is_separator()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

RECT bar_item_rect(const Window* w, int index) {
    const auto bar = placed_bar(w);
    if (!bar || index < 0 || static_cast<std::size_t>(index) >= bar->layout.items.size()) {
        return RECT{};
    }
    RECT r = bar->layout.items[static_cast<std::size_t>(index)];
    OffsetRect(&r, bar->left, bar->top);
    return r;
}

void draw_bar(const Window* w, HDC dc) {
    const auto bar = placed_bar(w);
    if (!bar) {
        return;
    }
    const Menu* menu = find_menu(bar_menu(w));
    const int left = bar->left - w->rect.left;
    const int top = bar->top - w->rect.top;
    const int width = w->client.width();
    const RECT all = rect_of(left, top, left + width, top + bar->layout.height - 1);
    FillRect(dc, &all, sys_brush(COLOR_MENU));
    const RECT line = rect_of(left, all.bottom, left + width, all.bottom + 1);
    FillRect(dc, &line, sys_brush(COLOR_WINDOWFRAME));
    const gdi::ScopedSelect font(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < menu->items.size() && i < bar->layout.items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (item.is_separator()) {
            continue;
        }
        RECT r = bar->layout.items[i];
        OffsetRect(&r, left, top);
        const bool lit = g_highlight_window == w->hwnd && g_highlight_index == static_cast<int>(i);
        if (lit) {
            FillRect(dc, &r, sys_brush(COLOR_HIGHLIGHT));
        }
        SetTextColor(dc, sys_color(item.is_inactive() ? COLOR_GRAYTEXT
                                   : lit              ? COLOR_HIGHLIGHTTEXT
                                                      : COLOR_MENUTEXT));
        const std::string label = label_of(item);
        DrawText(dc, label.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void highlight_bar_item(HWND hwnd, int index) {
    const HWND before = g_highlight_window;
    if (before == hwnd && g_highlight_index == index) {
        return;
    }
    g_highlight_window = index >= 0 ? hwnd : HWND();
    g_highlight_index = index;
    if (Window* w = find_window(hwnd)) {
        draw_nonclient(w);
    }
    if (before && before != hwnd) {
        if (Window* w = find_window(before)) {
            draw_nonclient(w);
        }
    }
}

} // namespace win16::user::menu
