#include "gdi/color.h"

namespace win16::gdi {

std::vector<PALETTEENTRY> default_palette_entries() {
    static const BYTE rgb[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
    };
    std::vector<PALETTEENTRY> entries;
    for (const auto& c : rgb)
        entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    return entries;
}

uint32_t pixel_of(COLORREF color, const std::vector<PALETTEENTRY>& palette) {
    if ((color >> 24) == 0x01) {
        size_t index = color & 0xFFFF;
        if (palette.empty())
            return black_pixel;
        const PALETTEENTRY& e = palette[index < palette.size() ? index : 0];
        return pixel_from_rgb(e.peRed, e.peGreen, e.peBlue);
    }
    return pixel_from_colorref(color & 0x00FFFFFF);
}

} // namespace win16::gdi
