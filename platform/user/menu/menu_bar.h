// The menu bar: a top-level window's menu laid out in rows across its
// non-client area, under the caption, and drawn there by the window manager.
//
// The bar is as wide as the window inside its frame; items that do not fit
// on a row go on to the next, so a narrow window gets a taller bar and a
// smaller client area (WM_NCCALCSIZE asks for the height at the new width).
#pragma once

#include <cstdint>
#include <vector>

#include "user/menu/menu_model.h"
#include "user/state.h"

namespace win16::user::menu {

struct BarLayout {
    int height = 0;          // every row, the line under the last one included
    std::vector<RECT> items; // one per item, relative to the bar's top-left corner
};

// The menu the window shows as its bar: 0 for a child window, a window
// without a menu, or one whose menu has been destroyed.
uint16_t bar_menu(const Window* w);
BarLayout layout_bar(const Menu& menu, int width);
// The height the bar of `menu` takes at a window width (inside the frame).
int bar_height(uint16_t menu, int width);
// The bar's top-left corner in screen pixels and its layout at the window's
// present width; nullopt without a bar.
struct PlacedBar {
    int left = 0;
    int top = 0;
    BarLayout layout;
};
std::optional<PlacedBar> placed_bar(const Window* w);
// The item under a screen point; -1 outside the items.
int bar_item_at(const Window* w, int x, int y);
// The item's rectangle in screen pixels.
RECT bar_item_rect(const Window* w, int index);
// Draws the bar into the window's DC (window coordinates).
void draw_bar(const Window* w, HDC window_dc);
// The item drawn highlighted while the menu loop is in the bar; -1 for none.
void highlight_bar_item(HWND hwnd, int index);

} // namespace win16::user::menu
