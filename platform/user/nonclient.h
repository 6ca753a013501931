// The non-client area: frames, captions and where the pointer is on them.
#pragma once

#include "user/state.h"

namespace win16::user {

// Width of the frame around the window for its styles (0, a border, a
// dialog or a sizing frame).
int frame_size(DWORD style, DWORD ex_style);
bool has_caption(DWORD style);
// The client rectangle DefWindowProc's WM_NCCALCSIZE gives for a window
// rectangle.
DeviceRect client_for(DWORD style, DWORD ex_style, const DeviceRect& window);
// WM_NCHITTEST of DefWindowProc at a screen point.
int hit_test(const Window* w, int x, int y);
// Draws frame and caption (WM_NCPAINT, WM_NCACTIVATE).
void draw_nonclient(Window* w);
// The caption drag of DefWindowProc: follows the mouse until the button
// goes up, with the window captured.
void drag_window(Window* w, POINT start);

} // namespace win16::user
