// What the SDL screen needs from X11 itself, kept apart from the window
// manager's names (X11's headers define Window, Bool, None...).
#pragma once

#include <SDL.h>

namespace win16::display {

// The desktop's Xft.dpi resource, 0 when it sets none (or on no X display).
int x11_resource_dpi();
// From now on, losing the X display calls lost() on the thread that noticed
// it, once. Xlib would end the process there: once x11_watch knows SDL's
// connection, that thread returns instead and the connection stays dead;
// before, the thread never returns to X.
void x11_on_lost_display(void (*lost)());
// SDL's connection to the display of this window: losing it is survived,
// and its file descriptor is returned, for the pump to wait on (-1 when the
// window is not on X11).
int x11_watch(SDL_Window* window);
// Sends what SDL queued for the display, before the pump waits.
void x11_flush();
// Where the pointer was on the desktop when X11 sent the event SDL passed
// on (SDL_SYSWMEVENT); false for an event that is not the pointer's.
bool x11_pointer_event(const SDL_SysWMmsg& message, int& x, int& y);

} // namespace win16::display
