// What the MIDI devices and the multimedia timer may ask of the window
// manager: post to a window, from any thread and at interrupt time (no
// lock a task holds, no allocation), and whether a window exists (when a
// device is opened with a window to notify). Nothing else of the window
// manager is theirs to call.
#pragma once

#include "win16/types.h"

namespace win16::user::posting {

// PostMessage: false when the window is gone or its task's queue is full.
bool post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Any thread but interrupt time (it takes the system lock).
bool window_exists(HWND hwnd);

} // namespace win16::user::posting
