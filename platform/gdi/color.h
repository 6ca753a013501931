// Colour values: COLORREF (0x00BBGGRR, with the palette-index and
// palette-relative flags in the top byte) against device pixels
// (0x00RRGGBB), and the mapping onto monochrome surfaces.
#pragma once

#include <cstdint>
#include <vector>

#include "win16/gdi.h"

namespace win16::gdi {

constexpr uint32_t white_pixel = 0xFFFFFF;
constexpr uint32_t black_pixel = 0x000000;

constexpr uint32_t pixel_from_rgb(uint8_t r, uint8_t g, uint8_t b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

constexpr uint32_t pixel_from_colorref(COLORREF c) {
    return pixel_from_rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

constexpr COLORREF colorref_from_pixel(uint32_t p) {
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

// A colour drawn on a monochrome surface becomes the nearer of black and
// white (by the sum of its components).
constexpr uint32_t mono_of(uint32_t pixel) {
    unsigned sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    return sum >= 384 ? white_pixel : black_pixel;
}

// The 20 colours of the default palette (the static colours of a palette
// device), in their usual order.
std::vector<PALETTEENTRY> default_palette_entries();

// The pixel of a COLORREF given the palette selected into the DC (for
// PALETTEINDEX colours; an index past its end gives entry 0).
uint32_t pixel_of(COLORREF color, const std::vector<PALETTEENTRY>& palette);

} // namespace win16::gdi
