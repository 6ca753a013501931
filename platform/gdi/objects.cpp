#include "gdi/objects.h"

#include "gdi/color.h"
#include "gdi/font.h"
#include "kernel/handle_table.h"
#include "kernel/process_wide.h"

namespace win16::gdi {
namespace {

// One table for every kind, as in Win16's GDI heap; the kernel's table
// reuses a freed handle only after the rest of the range, so a stale handle
// goes on naming nothing for long.
// Handles start above 0x20: class brushes may be written as a system colour
// index + 1 (1 to 21), which must never name a real object.
struct ObjectTable : kernel::HandleTable<std::shared_ptr<Object>> {
    ObjectTable() : HandleTable(0x20) {}
};

ObjectTable& table() {
    return kernel::process_wide<ObjectTable>();
}

struct StockObjects {
    std::mutex mutex;
    std::array<std::shared_ptr<Object>, SYSTEM_FIXED_FONT + 1> objects;
    std::shared_ptr<Bitmap> bitmap;
};

StockObjects& stock() {
    return kernel::process_wide<StockObjects>();
}

// Hatch rows, most significant bit leftmost; set bits are the lines.
constexpr uint8_t hatch_rows[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // \ forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // / backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};

std::shared_ptr<Object> make_stock(int index) {
    auto pen = [](int style, COLORREF color) {
        auto p = std::make_shared<Pen>();
        p->style = style;
        p->color = color;
        return p;
    };
    switch (index) {
    case WHITE_BRUSH:
        return make_solid_brush(RGB(255, 255, 255));
    case LTGRAY_BRUSH:
        return make_solid_brush(RGB(192, 192, 192));
    case GRAY_BRUSH:
        return make_solid_brush(RGB(128, 128, 128));
    case DKGRAY_BRUSH:
        return make_solid_brush(RGB(64, 64, 64));
    case BLACK_BRUSH:
        return make_solid_brush(RGB(0, 0, 0));
    case NULL_BRUSH: {
        auto b = std::make_shared<Brush>();
        b->style = BS_NULL;
        return b;
    }
    case WHITE_PEN:
        return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN:
        return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN:
        return pen(PS_NULL, 0);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT: {
        auto f = std::make_shared<Font>();
        f->logfont = stock_logfont(index);
        return f;
    }
    case DEFAULT_PALETTE: {
        auto p = std::make_shared<Palette>();
        p->entries = default_palette_entries();
        return p;
    }
    default:
        return nullptr;
    }
}

} // namespace

uint16_t add_object(std::shared_ptr<Object> object) {
    Object* raw = object.get();
    uint16_t handle = table().add(std::move(object));
    raw->handle = handle;
    return handle;
}

std::shared_ptr<Object> find_object(uint16_t handle) {
    std::shared_ptr<Object>* found = table().find(handle);
    return found ? *found : nullptr;
}

bool remove_object(uint16_t handle) {
    auto object = find_object(handle);
    if (!object)
        return false;
    if (object->stock)
        return true; // deleting a stock object is harmless and does nothing
    return table().remove(handle);
}

std::shared_ptr<Object> stock_object(int index) {
    if (index < 0 || index > SYSTEM_FIXED_FONT)
        return nullptr;
    std::lock_guard lock(stock().mutex);
    auto& objects = stock().objects;
    if (!objects[index]) {
        auto object = make_stock(index);
        if (!object)
            return nullptr;
        object->stock = true;
        if (add_object(object) == 0)
            return nullptr;
        objects[index] = object;
    }
    return objects[index];
}

std::shared_ptr<Bitmap> stock_bitmap() {
    std::lock_guard lock(stock().mutex);
    auto& bitmap = stock().bitmap;
    if (!bitmap) {
        auto b = make_bitmap(1, 1, true);
        b->stock = true;
        if (add_object(b) == 0)
            return nullptr;
        bitmap = b;
    }
    return bitmap;
}

std::shared_ptr<Brush> make_solid_brush(COLORREF color) {
    auto b = std::make_shared<Brush>();
    b->style = BS_SOLID;
    b->color = color;
    return b;
}

std::shared_ptr<Brush> make_hatch_brush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto b = std::make_shared<Brush>();
    b->style = BS_HATCHED;
    b->color = color;
    b->hatch = hatch;
    auto pattern = std::make_shared<BrushPattern>();
    pattern->mono = true;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern->bits[y * 8 + x] = ((hatch_rows[hatch][y] >> (7 - x)) & 1) ? 0 : 1;
    b->pattern = pattern;
    return b;
}

std::shared_ptr<Brush> make_pattern_brush(const Bitmap& bitmap, uint16_t bitmap_handle) {
    if (bitmap.pixels.empty())
        return nullptr;
    auto b = std::make_shared<Brush>();
    b->style = BS_PATTERN;
    b->bitmap_handle = bitmap_handle;
    auto pattern = std::make_shared<BrushPattern>();
    pattern->mono = bitmap.mono;
    // The brush copies the bitmap's top-left 8 x 8 pixels, tiling a smaller
    // bitmap, so the bitmap may be deleted afterwards.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t p = bitmap.pixels[(y % bitmap.height) * bitmap.width + (x % bitmap.width)];
            pattern->pixels[y * 8 + x] = p;
            pattern->bits[y * 8 + x] = (p & 0xFFFFFF) ? 1 : 0;
        }
    b->pattern = pattern;
    return b;
}

std::shared_ptr<Bitmap> make_bitmap(int width, int height, bool mono) {
    if (width <= 0 || height <= 0 || width > max_bitmap_side || height > max_bitmap_side ||
        static_cast<int64_t>(width) * height > max_bitmap_pixels)
        return nullptr;
    auto b = std::make_shared<Bitmap>();
    b->width = width;
    b->height = height;
    b->mono = mono;
    try {
        // New bitmaps are black, as Win16 leaves them (zeroed memory).
        b->pixels.assign(static_cast<size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return b;
}

} // namespace win16::gdi
