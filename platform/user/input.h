// Input: the system queue and its routing to windows as mouse, key,
// desktop focus and drop messages.
//
// The screen (and the harness) put raw input into the one system queue; a
// task takes the event at the head when it is for one of its windows and
// turns it into messages then, so the order of input is kept across tasks
// and the window under the pointer is found when the message is made.
#pragma once

#include <string>
#include <vector>

#include "user/state.h"

namespace win16::user {

struct MessageQueue;

enum class MouseButton { Left, Right, Middle };

// Raw input, from any thread that holds the system lock (the screen's pump
// under a SystemLockGuard, the harness). Coordinates are screen pixels.
void inject_mouse_move(int x, int y);
void inject_mouse_button(MouseButton button, bool down, int x, int y);
void inject_key(int vkey, bool down);
// The screen gained or lost the desktop's focus; gained on a window of its
// own (a native window of a top-level window), that window is activated, or
// the enabled window it owns when it is disabled under a modal dialog.
void inject_desktop_focus(bool focused, HWND window = HWND());
// The desktop moved a top-level window to (x, y): the window follows, in its
// own task, as if SetWindowPos had moved it.
void inject_window_moved(HWND window, int x, int y);
void inject_drop(int x, int y, std::vector<std::string> files);

// The pointer position (any thread).
POINT cursor_position();

bool take_input_message(MessageQueue& q, MSG* msg, HWND filter, UINT first, UINT last, bool remove);
bool has_input_for(const MessageQueue& q);

} // namespace win16::user
