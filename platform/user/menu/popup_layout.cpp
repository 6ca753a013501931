#include "user/menu/popup_layout.h"

#include "gdi/scoped.h"
#include "user/system.h"
#include "win16/message_params.h"

#include <algorithm>
#include <string>

namespace win16::user::menu {
namespace {

struct Parts {
    std::string label;
    std::string accel;
};

Parts split(const std::string& text) {
    const auto tab = text.find('\t');
    if (tab == std::string::npos) {
        return {text, {}};
    }
    return {text.substr(0, tab), text.substr(tab + 1)};
}

void fill(HDC dc, const RECT& r, COLORREF color) {
    const gdi::GdiObject<HBRUSH> brush(CreateSolidBrush(color));
    FillRect(dc, &r, brush.get());
}

void hline(HDC dc, int x0, int x1, int y, COLORREF color) {
    fill(dc,
         RECT{static_cast<int16_t>(x0), static_cast<int16_t>(y), static_cast<int16_t>(x1),
              static_cast<int16_t>(y + 1)},
         color);
}

void vline(HDC dc, int x, int y0, int y1, COLORREF color) {
    fill(dc,
         RECT{static_cast<int16_t>(x), static_cast<int16_t>(y0), static_cast<int16_t>(x + 1),
              static_cast<int16_t>(y1)},
         color);
}

void check_mark(HDC dc, const RECT& cell, COLORREF color) {
    // Two strokes, down-right then up-right, two pixels thick at 96 dpi and
    // as much larger as the text on a large-font screen.
    const int thick = scaled_to_screen(2);
    const int down = scaled_to_screen(3);
    const int up = scaled_to_screen(5);
    const int cx = (cell.left + cell.right) / 2 - (down + up) / 2 + down;
    const int cy = (cell.top + cell.bottom) / 2;
    for (int i = 0; i < down; ++i) {
        vline(dc, cx - down + i, cy + i - 1, cy + i - 1 + thick, color);
    }
    for (int i = 0; i < up; ++i) {
        vline(dc, cx + i, cy + 1 - i, cy + 1 - i + thick, color);
    }
}

void arrow(HDC dc, const RECT& cell, COLORREF color) {
    const int cx = (cell.left + cell.right) / 2 - 2;
    const int cy = (cell.top + cell.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        vline(dc, cx + i, cy - 3 + i, cy + 4 - i, color);
    }
}

} // namespace

int label_width(HDC dc, const std::string& text) {
    // '&' marks are not drawn; "&&" draws one ampersand.
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        shown += text[i];
    }
    return win16::crack_extent(GetTextExtent(dc, shown.c_str(), static_cast<int>(shown.size()))).cx;
}

PopupLayout layout_popup(HDC dc, const Menu& menu) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    PopupLayout layout;
    const int item_h = tm.tmHeight + 4;
    const int separator_h = std::max(6, item_h / 2);
    layout.check_width = std::max(14, tm.tmAveCharWidth * 2);
    layout.arrow_width = std::max(14, tm.tmAveCharWidth * 2);
    int label_w = 0;
    int accel_w = 0;
    for (const MenuItem& item : menu.items) {
        if (item.is_separator()) {
            continue;
        }
        const Parts parts = split(item.text);
        label_w = std::max(label_w, label_width(dc, parts.label));
        accel_w = std::max(accel_w, label_width(dc, parts.accel));
    }
    const int gap = accel_w > 0 ? tm.tmAveCharWidth * 3 : 0;
    layout.accel_left = kPopupBorder + layout.check_width + label_w + gap;
    layout.width = layout.accel_left + accel_w + layout.arrow_width + kPopupBorder;
    int y = kPopupBorder;
    for (const MenuItem& item : menu.items) {
        const int h = item.is_separator() ? separator_h : item_h;
        layout.items.push_back(RECT{static_cast<int16_t>(kPopupBorder), static_cast<int16_t>(y),
                                    static_cast<int16_t>(layout.width - kPopupBorder),
                                    static_cast<int16_t>(y + h)});
        y += h;
    }
    layout.height = y + kPopupBorder;
    if (menu.items.empty()) {
        layout.height = 2 * kPopupBorder + separator_h;
    }
    return layout;
}

void draw_popup(HDC dc, const Menu& menu, const PopupLayout& layout, int selected) {
    const COLORREF face = GetSysColor(COLOR_MENU);
    const RECT all{0, 0, static_cast<int16_t>(layout.width), static_cast<int16_t>(layout.height)};
    fill(dc, all, face);
    // The flat popup of the classic look: a black outline around the menu's
    // colour; its drop shadow lies outside the window.
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    hline(dc, 0, layout.width, 0, frame);
    hline(dc, 0, layout.width, layout.height - 1, frame);
    vline(dc, 0, 0, layout.height, frame);
    vline(dc, layout.width - 1, 0, layout.height, frame);

    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < menu.items.size() && i < layout.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        const RECT& r = layout.items[i];
        if (item.is_separator()) {
            hline(dc, r.left, r.right, (r.top + r.bottom) / 2, GetSysColor(COLOR_MENUTEXT));
            continue;
        }
        const bool is_selected = static_cast<int>(i) == selected;
        COLORREF ink = GetSysColor(is_selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        if (is_selected) {
            fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
        }
        if (item.is_inactive()) {
            ink = GetSysColor(COLOR_GRAYTEXT);
        }
        SetTextColor(dc, ink);
        const Parts parts = split(item.text);
        RECT label = r;
        label.left = static_cast<int16_t>(r.left + layout.check_width);
        DrawText(dc, parts.label.c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!parts.accel.empty()) {
            RECT accel = r;
            accel.left = static_cast<int16_t>(layout.accel_left);
            accel.right = static_cast<int16_t>(r.right - layout.arrow_width);
            DrawText(dc, parts.accel.c_str(), -1, &accel, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
        if (item.flags & MF_CHECKED) {
            RECT cell = r;
            cell.right = static_cast<int16_t>(r.left + layout.check_width);
            check_mark(dc, cell, ink);
        }
        if (item.is_popup()) {
            RECT cell = r;
            cell.left = static_cast<int16_t>(r.right - layout.arrow_width);
            arrow(dc, cell, ink);
        }
    }
}

} // namespace win16::user::menu
