// GDI objects and the table that hands out their 16-bit handles.
//
// Pens, brushes, fonts, bitmaps, palettes, regions and device contexts share
// one table, as they share one heap in Win16, so a DC handle passed where a
// brush is meant is recognised as the wrong kind rather than aliasing some
// other object. Objects are reference counted: a DC keeps what it has
// selected alive even after DeleteObject removed its handle, so a deleted
// but still selected object never dangles.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "win16/gdi.h"

namespace win16::gdi {

enum class ObjectKind { Pen, Brush, Font, Bitmap, Palette, Region, Dc };

struct Object {
    explicit Object(ObjectKind k) : kind(k) {}
    virtual ~Object() = default;
    const ObjectKind kind;
    bool stock = false;  // never deleted
    uint16_t handle = 0; // kept after deletion: a DC still holding the object reports it
};

struct Pen : Object {
    Pen() : Object(ObjectKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

// An 8 x 8 pattern. Monochrome patterns (hatches, monochrome bitmaps) keep
// bits and take their colours from the DC they are used in, as Win16 does.
struct BrushPattern {
    bool mono = false;
    std::array<uint32_t, 64> pixels{}; // colour patterns: 0x00RRGGBB
    std::array<uint8_t, 64> bits{};    // mono patterns: 1 = background (white)
};

struct Brush : Object {
    Brush() : Object(ObjectKind::Brush) {}
    int style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    uint16_t bitmap_handle = 0; // BS_PATTERN: what GetObject reports
    std::shared_ptr<const BrushPattern> pattern;
};

class FontInstance;

struct Font : Object {
    Font() : Object(ObjectKind::Font) {}
    LOGFONT logfont{};
    std::shared_ptr<FontInstance> instance; // realised on first use
};

struct Bitmap : Object {
    Bitmap() : Object(ObjectKind::Bitmap) {}
    int width = 0;
    int height = 0;
    bool mono = false;
    std::vector<uint32_t> pixels;
    // The memory DC the bitmap is selected into (one at a time, as in
    // Win16), with the number of that DC's states holding it.
    uint16_t owner_dc = 0;
    int select_count = 0;

    Surface surface() {
        return Surface{width, height, width, pixels.empty() ? nullptr : pixels.data()};
    }
};

struct Palette : Object {
    Palette() : Object(ObjectKind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct Region : Object {
    Region() : Object(ObjectKind::Region) {}
    DeviceRect rect; // logical units of the DC it is selected into
};

// Creating objects: the handle, or 0 when the table is full.
uint16_t add_object(std::shared_ptr<Object> object);
std::shared_ptr<Object> find_object(uint16_t handle);
// Stock objects stay (true, as deleting them is harmless in Win16).
bool remove_object(uint16_t handle);

template <typename T> std::shared_ptr<T> find_as(uint16_t handle, ObjectKind kind) {
    auto object = find_object(handle);
    if (!object || object->kind != kind)
        return nullptr;
    return std::static_pointer_cast<T>(object);
}

inline std::shared_ptr<Brush> find_brush(uint16_t h) {
    return find_as<Brush>(h, ObjectKind::Brush);
}
inline std::shared_ptr<Bitmap> find_bitmap(uint16_t h) {
    return find_as<Bitmap>(h, ObjectKind::Bitmap);
}
inline std::shared_ptr<Palette> find_palette(uint16_t h) {
    return find_as<Palette>(h, ObjectKind::Palette);
}
inline std::shared_ptr<Region> find_region(uint16_t h) {
    return find_as<Region>(h, ObjectKind::Region);
}

// The stock object of a GetStockObject index, made on first use; null for
// an unknown index.
std::shared_ptr<Object> stock_object(int index);
std::shared_ptr<Bitmap> stock_bitmap(); // the 1 x 1 monochrome bitmap of new memory DCs

// Builders shared by the entry points and the stock objects.
std::shared_ptr<Brush> make_solid_brush(COLORREF color);
std::shared_ptr<Brush> make_hatch_brush(int hatch, COLORREF color);
std::shared_ptr<Brush> make_pattern_brush(const Bitmap& bitmap, uint16_t bitmap_handle);
std::shared_ptr<Bitmap> make_bitmap(int width, int height, bool mono); // null if too large

// Bitmaps are limited to what 16-bit BITMAP fields describe, and to a
// total that a 32-bit framebuffer copy can hold.
constexpr int max_bitmap_side = 32767;
constexpr int64_t max_bitmap_pixels = 64LL * 1024 * 1024;

} // namespace win16::gdi
