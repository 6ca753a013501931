// What drawing needs from the rest of the platform: settings from WIN.INI,
// the extent of global memory blocks (to bound DIB pointers) and bitmap
// resources. Kept in one place so the drawing code depends on the kernel
// through these few calls only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "win16/types.h"

namespace win16::gdi::env {

// WIN.INI [Desktop] LogPixels: 96, or 120 for LogPixels=120; without the
// key, what the screen found the desktop's scale to be (96 until it says).
int logical_pixels_per_inch();
// The screen tells the desktop's scale as 96 or 120 pixels per inch.
void set_desktop_pixels_per_inch(int dpi);

// WIN.INI [Fonts] <face>=<family>, else the given default.
std::string font_family(const std::string& face, const std::string& fallback);

// WIN.INI [Fonts] Smoothing: anti-aliased text unless it is 0.
bool text_smoothing();

// The bytes from p to the end of the live global memory block that
// contains p; none when p lies in no block.
std::optional<std::span<uint8_t>> global_extent(const void* p);

// The bytes of a bitmap resource (RT_BITMAP) of a module; none when it
// does not exist. The span stays valid while the module is loaded.
std::optional<std::span<const uint8_t>> bitmap_resource(HINSTANCE instance, LPCSTR name);

} // namespace win16::gdi::env
