// The narrow table a screen backend fills, and what the core gives it.
//
// The core owns the framebuffer (the logical screen, 32-bit XRGB) and hands
// it to the drawing layer; a backend shows it and feeds input back through
// the window manager's injection calls, holding the system lock when it
// does. Backends: headless (memory only) and SDL2 (one window).
#pragma once

#include <string>

#include "gdi/surface.h"
#include "user/screen.h"

namespace win16::display {

struct ScreenConfig {
    int width = 800;
    int height = 600;
    bool full_screen = false;
    int dpi = 96;
};

struct Backend {
    const char* name;
    // Shows the screen; false with a one-line reason when it cannot.
    bool (*open)(const ScreenConfig& config, const gdi::Surface& framebuffer, std::string* error);
    void (*close)();
    // Any thread holding the system lock; must not block on the backend.
    void (*show_cursor)(const user::CursorImage* image);
    void (*warp_pointer)(int x, int y);
    void (*beep)();
    // Damage was added to the screen: show it (any thread, never blocks).
    void (*damage)();
};

const Backend& headless_backend();
const Backend& sdl_backend();

} // namespace win16::display
