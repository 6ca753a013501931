// The screen: which backend shows it and its settings.
//
// The backend is chosen once, on the first use of the screen: ZYM_SCREEN
// set to "headless" or "sdl" (the default). The logical size comes from
// WIN.INI [Desktop] Width and Height (800 x 600 when absent), FullScreen=1
// fills the desktop (scaled, aspect kept), LogPixels=120 asks for large
// fonts (else 96).
#pragma once

#include <string>

#include "display/backend.h"

namespace win16::display {

// Makes the next opening use the headless screen at this size, whatever the
// environment says (the test harness). Before the screen is first used.
void use_headless(int width, int height);
// Opens the screen if it is not open (the window manager calls this).
// Without a screen the process cannot go on: it says why on one line and
// ends.
void ensure_open();
bool is_open();
const char* backend_name();
const ScreenConfig& config();
// Shuts the backend down (at process exit).
void close();

} // namespace win16::display
