// Window positions, sizes, z-order and showing.
#pragma once

#include "user/state.h"

namespace win16::user {

// WM_SIZE then WM_MOVE with the window's current client geometry, as after
// creation and from DefWindowProc's WM_WINDOWPOSCHANGED.
void send_size_and_move(Window* w, WPARAM size_kind);
// Moves the window and all its descendants by (dx, dy) screen pixels.
void offset_window_tree(Window* w, int dx, int dy);
// The visible window deepest in the tree at a screen point, topmost first;
// with skip_disabled, a disabled child gives its parent instead.
Window* window_at(int x, int y, bool skip_disabled);
// SetWindowPos on a window known to be live.
bool set_window_pos(Window* w, HWND after, int x, int y, int cx, int cy, UINT flags);
// Client origin of a window's children in screen pixels (0, 0 for the
// desktop).
void child_origin(const Window* parent, int& x, int& y);

} // namespace win16::user
