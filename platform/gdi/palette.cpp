// Logical palettes. The display is true colour, so realising a palette maps
// every entry exactly: palette indexes (PALETTEINDEX colours and
// DIB_PAL_COLORS tables) give the RGB of the selected palette's entry.
#include "gdi/dc.h"

using namespace win16::gdi;

namespace {
// Win16 palettes hold at most this many entries (a 16-bit count).
constexpr size_t max_palette_entries = 1024;
} // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    // An empty palette is allowed: it is what a picture without a colour
    // table (more than 8 bits per pixel) gets.
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries > max_palette_entries)
        return HPALETTE{};
    auto p = std::make_shared<Palette>();
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return HPALETTE{add_object(p)};
}

HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL /*background*/) {
    auto dc = find_dc(handle);
    auto p = find_palette(static_cast<uint16_t>(palette));
    if (!dc || !p)
        return HPALETTE{};
    HPALETTE old{dc->state.palette ? dc->state.palette->handle : uint16_t{0}};
    dc->state.palette = p;
    return old;
}

UINT RealizePalette(HDC handle) {
    auto dc = find_dc(handle);
    if (!dc || !dc->state.palette)
        return 0;
    // Nothing to change on a true-colour display; every entry maps to its
    // own colour. The count is what Win16 reports as mapped.
    return static_cast<UINT>(dc->state.palette->entries.size());
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    auto p = find_palette(static_cast<uint16_t>(palette));
    if (!p)
        return 0;
    if (!entries)
        return static_cast<UINT>(p->entries.size());
    if (start >= p->entries.size())
        return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size() - start));
    std::copy_n(p->entries.begin() + start, n, entries);
    return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    auto p = find_palette(static_cast<uint16_t>(palette));
    if (!p || !entries || p->stock || start >= p->entries.size())
        return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size() - start));
    std::copy_n(entries, n, p->entries.begin() + start);
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    auto p = find_palette(static_cast<uint16_t>(palette));
    if (!p || p->entries.empty())
        return 0;
    UINT best = 0;
    long best_d = -1;
    for (size_t i = 0; i < p->entries.size(); ++i) {
        const auto& e = p->entries[i];
        long dr = long(e.peRed) - GetRValue(color), dg = long(e.peGreen) - GetGValue(color),
             db = long(e.peBlue) - GetBValue(color);
        long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}
