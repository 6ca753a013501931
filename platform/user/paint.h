// Update regions and the device contexts of windows.
//
// A window's update region is kept in its client coordinates as a union of
// rectangles. Invalidating a window also invalidates the parts of its
// children under the rectangle, and WM_PAINT goes to parents before their
// children, so children are always drawn over their parents.
#pragma once

#include "user/state.h"

namespace win16::user {

struct MessageQueue;

// Adds a rectangle (client coordinates; null = the whole client area) to
// the window's update region and to its children's.
void invalidate_window(Window* w, const DeviceRect* rect, bool erase);
// The window, its frame and all its descendants, whole.
void invalidate_tree(Window* w);
// Everything shown in a screen rectangle (the desktop included), as after
// a window moved away from it.
void invalidate_screen_area(const DeviceRect& screen);
// Everything on the screen, frames too (SetSysColors, a new screen size).
void invalidate_everything();
// A WM_PAINT for a window of this task that needs painting.
bool take_paint_message(MessageQueue& queue, MSG* msg, HWND filter);
// Where the window can draw on the screen: its client area (or the whole
// window) minus what covers it, in screen pixels.
RectList visible_region(const Window* w, bool client_only);
// The desktop draws itself at once: it belongs to no task.
void paint_desktop(const RectList& area);

} // namespace win16::user
