// Activation, the keyboard focus and the mouse capture, and how they move
// when a window is hidden, disabled or destroyed, or the screen gains or
// loses the desktop's focus.
#pragma once

#include "user/state.h"

namespace win16::user {

// Activation in Windows' order: WM_NCACTIVATE and WM_ACTIVATE to the old
// window, WM_ACTIVATEAPP to the tasks that lose and gain, then the new
// window's WM_NCACTIVATE and WM_ACTIVATE (whose default sets the focus).
void activate_window(Window* w, int how);
// A window is hidden or goes away: capture, focus and activation leave it.
void window_going_away(Window* w);
void window_disabled(Window* w);

// The window to activate when the desktop gives the focus to a top-level
// window: itself, or under a modal dialog the enabled window it owns; null
// when it can take none.
Window* desktop_focus_window(HWND hwnd);
// The screen gained the desktop's focus (on the wanted window, or null for
// the window active when it was lost) or lost it.
void apply_desktop_focus(bool focused, Window* wanted);

} // namespace win16::user
