// The menu loop's state while a menu is open, shared by its two halves:
// the popups' (track_popup.cpp) and the menu bar's (menu_bar_loop.cpp).
// One menu is tracked at a time, in the task that opened it.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "user/menu/popup_layout.h"
#include "user/menu/track_popup.h"

namespace win16::user::menu {

struct Level {
    uint16_t menu = 0;
    HWND window;
    int selected = -1;
    RECT screen{};
    PopupLayout layout;
};

// The window's menu bar while the loop runs in it: its levels are the
// popup dropped from the selected title and that popup's submenus.
struct Bar {
    uint16_t menu = 0;
    int selected = -1;
};

struct Tracker {
    HWND owner;
    UINT flags = 0;
    TrackOptions options;
    std::optional<Bar> bar;
    std::vector<Level> levels;
    bool done = false;
    bool chosen = false;
    UINT command = 0;
    std::optional<POINT> chosen_at; // where the mouse chose the item
    int above = 0; // a popup that does not fit below goes this much higher (a bar title)
    Leave leave = Leave::None;
};

// ---- the popups (track_popup.cpp) ----

// The loop takes `tracker` as the open menu; false while another is open.
bool start_tracking(Tracker& tracker);
void stop_tracking();
// WM_MENUSELECT for the item at `index` of a menu.
void menu_select(Tracker& t, uint16_t handle, int index, bool mouse);
// Opens a popup as the next level: at a screen point (its top-left corner),
// or beside `beside` for a submenu.
bool open_level(Tracker& t, uint16_t menu, int index_in_parent, POINT at, const RECT* beside);
void close_levels_above(Tracker& t, std::size_t keep);
void select_item(Tracker& t, std::size_t depth, int index, bool mouse);
// Highlights the innermost popup's first item.
void select_first(Tracker& t);
// Opens the submenu of the item highlighted at `depth`.
bool open_selected(Tracker& t, std::size_t depth, bool first);
void choose(Tracker& t, const MenuItem& item);
// The level and item under a screen point; item -1 over a border or a
// separator; level -1 outside every popup.
std::pair<int, int> hit(const Tracker& t, POINT p);
void move_selection(Tracker& t, int step);
void activate_selected(Tracker& t);
// The highlighted item of the innermost popup opens a submenu.
bool on_open_submenu(const Tracker& t);
// A letter that named nothing: WM_MENUCHAR asks the owner.
void menu_char(Tracker& t, WPARAM ch);
void run_loop(Tracker& tracker);
// Closes the popups and hands the owner the choice.
void finish(Tracker& tracker);

// ---- the menu bar (menu_bar_loop.cpp) ----

void bar_select(Tracker& t, int index, bool mouse);
void bar_activate(Tracker& t);
void bar_mnemonic(Tracker& t, WPARAM ch);
void bar_key(Tracker& t, MSG& msg);
// Pointer events over the bar's titles; false elsewhere.
bool bar_pointer_moved(Tracker& t, POINT p, bool pressed);
bool bar_button_pressed(Tracker& t, POINT p);
bool bar_button_released(Tracker& t, POINT p);

} // namespace win16::user::menu
