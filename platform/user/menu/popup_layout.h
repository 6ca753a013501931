// Measuring and drawing a popup menu.
#pragma once

#include <string>
#include <vector>

#include "user/menu/menu_model.h"
#include "win16/gdi.h"

namespace win16::user::menu {

struct PopupLayout {
    int width = 0;
    int height = 0;
    int check_width = 0;     // the column of check marks, left of the texts
    int accel_left = 0;      // where right-aligned accelerator texts may begin
    int arrow_width = 0;     // the column of submenu arrows
    std::vector<RECT> items; // client coordinates, one per item
};

constexpr int kPopupBorder = 2;
// The drop shadow right of and below a popup, outside its window.
constexpr int kPopupShadow = 2;

PopupLayout layout_popup(HDC dc, const Menu& menu);

// The width of an item's text as drawn, without its '&' marks.
int label_width(HDC dc, const std::string& text);

// Draws the whole popup; `selected` is -1 for none.
void draw_popup(HDC dc, const Menu& menu, const PopupLayout& layout, int selected);

} // namespace win16::user::menu
