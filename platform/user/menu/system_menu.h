// The system menu: each window's own copy of the standard one, greyed for
// the window's state each time it opens, and opened from the caption's box
// or with Alt+Space.
#pragma once

#include <cstdint>

#include "user/menu/track_popup.h"
#include "user/state.h"

namespace win16::user::menu {

// The window's system menu, made on first use; 0 for a window without
// WS_SYSMENU.
uint16_t system_menu(Window* w);
// Destroys the window's copy: the next use makes a fresh standard one.
void drop_system_menu(HWND hwnd);
// Opens the system menu under the box and tracks it; from the keyboard with
// its first item highlighted, from a press on the box at message time
// `time` (a second press there within the double-click time closes the
// window).
// Beside a menu bar, Left and Right leave it for the bar (the result says
// which way); `initialised` when the bar's WM_INITMENU came first.
Leave open_system_menu(Window* w, bool keyboard, DWORD time, bool beside_bar = false,
                       bool initialised = false);
// The menus of a window's non-client area as one: the bar from `start`, or
// first the system menu, and from either the arrows go round to the other.
void run_menus(Window* w, const BarStart& start, bool system_first);

} // namespace win16::user::menu
