// The screen: which backend shows it and its settings.
//
// The backend is chosen once, on the first use of the screen: ZYM_SCREEN
// set to "headless" or "sdl" (the default); a display that cannot open
// leaves the program on the headless screen, with one line saying why.
//
// WIN.INI [Desktop]: on the desktop each top-level window is a window of its
// own and the logical screen has the desktop's size; a window covering the
// whole screen is shown full screen unless FullScreen=0 (F11 switches, and
// the choice is written back). SingleWindow=1 shows the whole logical screen
// in one window instead, Width x Height (800 x 600 when absent), filling the
// desktop (scaled, aspect kept) with FullScreen=1. LogPixels=96 or 120 sets
// the logical pixels per inch; without it they follow the desktop's scale.
#pragma once

#include <string>

#include "display/backend.h"

namespace win16::display {

// Makes the next opening use the headless screen at this size, whatever the
// environment says (the test harness). Before the screen is first used.
void use_headless(int width, int height);
// Opens the screen if it is not open (the window manager calls this).
void ensure_open();
bool is_open();
const ScreenConfig& config();
// Shuts the backend down (at process exit).
void close();

} // namespace win16::display
