// The narrow table a screen backend fills, and what the core gives it.
//
// The core owns the framebuffer (the logical screen, 32-bit XRGB) and hands
// it to the drawing layer; a backend shows it and feeds input back through
// the window manager's injection calls, holding the system lock when it
// does. Backends: headless (memory only) and SDL2 (the program's top-level
// windows as desktop windows of their own, or the whole screen in one).
#pragma once

#include <string>

#include "gdi/surface.h"
#include "user/screen.h"

namespace win16::display {

struct ScreenConfig {
    int width = 800;
    int height = 600;
    // The one window fills the desktop; with native windows, a window that
    // covers the screen is shown full screen.
    bool full_screen = false;
    int dpi = 96;
    bool dpi_set = false; // WIN.INI names LogPixels: the desktop's scale does not count
    // Each top-level window is a desktop window of its own, and the logical
    // screen takes the desktop's size; else the whole screen is one window.
    bool native_windows = false;
};

struct Backend {
    const char* name;
    // Opens the display; false with a one-line reason when it cannot. It may
    // set the screen's size (the desktop's, for native windows) and its dpi.
    bool (*open)(ScreenConfig& config, std::string* error);
    // Starts showing the framebuffer, of the size open settled on.
    void (*show)(const gdi::Surface& framebuffer);
    // At process exit; returns within a bounded time whatever the display does.
    void (*close)();
    // Any thread holding the system lock; must not block on the backend.
    void (*show_cursor)(const user::CursorImage* image);
    void (*beep)();
    // Damage was added to the screen: show it (any thread, never blocks).
    void (*damage)();
};

// For a backend that lends the screen a buffer of its own for a while (the
// surface of a window showing all of it unscaled), so that the screen's
// pixels are not held twice: the core's framebuffer let go (false), or made
// again at the screen's size (true; its pixels are the caller's to fill).
// With the system lock held.
gdi::Surface core_framebuffer(bool wanted);

const Backend& headless_backend();
const Backend& sdl_backend();

} // namespace win16::display
