// The window manager's view of the screen (platform/display).
#pragma once

#include <cstdint>
#include <vector>

namespace win16::user {

// A cursor as the screen shows it: one value per pixel, top row first,
// with its hot spot.
enum class CursorPixel : uint8_t { Black, White, Transparent, Invert };
struct CursorImage {
    int width = 0;
    int height = 0;
    int hot_x = 0;
    int hot_y = 0;
    std::vector<CursorPixel> pixels;
};

// Opens the screen on first use (ZYM_SCREEN chooses the backend) and gives
// its logical size.
void screen_size(int& width, int& height);
// Null hides the cursor.
void show_screen_cursor(const CursorImage* image);
void screen_beep();

} // namespace win16::user
