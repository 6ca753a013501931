// Device bitmaps: creation and their raw bits.
//
// Bits in Win16's device formats: monochrome rows of 1 bit per pixel (set =
// white), colour rows of 24-bit blue, green, red pixels; every row padded to
// an even number of bytes.
#include <cstring>

#include "gdi/dc.h"

using namespace win16::gdi;

namespace {

int row_bytes(const Bitmap& b) {
    int bits = b.width * (b.mono ? 1 : 24);
    return ((bits + 15) / 16) * 2;
}

void set_bits(Bitmap& b, const uint8_t* bits, size_t size) {
    size_t stride = static_cast<size_t>(row_bytes(b));
    for (int y = 0; y < b.height; ++y) {
        if ((static_cast<size_t>(y) + 1) * stride > size)
            break;
        const uint8_t* row = bits + static_cast<size_t>(y) * stride;
        uint32_t* out = &b.pixels[static_cast<size_t>(y) * b.width];
        for (int x = 0; x < b.width; ++x) {
            if (b.mono)
                out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? white_pixel : black_pixel;
            else
                out[x] = pixel_from_rgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
        }
    }
}

HBITMAP add_bitmap(const std::shared_ptr<Bitmap>& b) {
    return b ? HBITMAP{add_object(b)} : HBITMAP{};
}

} // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
    if (planes < 1 || bits_per_pixel < 1)
        return HBITMAP{};
    bool mono = planes * bits_per_pixel == 1;
    if (!mono && bits_per_pixel != 24) {
        // Other device formats would need a device palette that a true-colour
        // display does not have; only their shape can be honoured, so bits
        // given in them are refused rather than misread.
        if (bits)
            return HBITMAP{};
    }
    if (width == 0 || height == 0)
        return add_bitmap(make_bitmap(1, 1, true)); // as Win16: an empty size gives 1 x 1 mono
    auto b = make_bitmap(width, height, mono);
    if (!b)
        return HBITMAP{};
    if (bits)
        set_bits(*b, static_cast<const uint8_t*>(bits),
                 static_cast<size_t>(row_bytes(*b)) * height);
    return add_bitmap(b);
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
    auto dc = find_dc(handle);
    if (!dc)
        return HBITMAP{};
    if (width == 0 || height == 0)
        return add_bitmap(make_bitmap(1, 1, true));
    // Compatible with what the DC draws on: a memory DC holding a monochrome
    // bitmap (as every new one does) gives a monochrome bitmap, as in Win16.
    return add_bitmap(make_bitmap(width, height, dc->mono()));
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits) {
    auto b = find_bitmap(static_cast<uint16_t>(bitmap));
    if (!b || !bits || size <= 0)
        return 0;
    int stride = row_bytes(*b);
    auto* out = static_cast<uint8_t*>(bits);
    LONG written = 0;
    for (int y = 0; y < b->height && written + stride <= size; ++y) {
        uint8_t* row = out + written;
        std::memset(row, 0, static_cast<size_t>(stride));
        const uint32_t* in = &b->pixels[static_cast<size_t>(y) * b->width];
        for (int x = 0; x < b->width; ++x) {
            if (b->mono) {
                if (in[x] & 0xFFFFFF)
                    row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            } else {
                row[x * 3] = static_cast<uint8_t>(in[x]);
                row[x * 3 + 1] = static_cast<uint8_t>(in[x] >> 8);
                row[x * 3 + 2] = static_cast<uint8_t>(in[x] >> 16);
            }
        }
        written += stride;
    }
    return written;
}
