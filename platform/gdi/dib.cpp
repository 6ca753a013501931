#include "gdi/dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gdi/blit.h"
#include "gdi/env.h"

namespace win16::gdi {
namespace {

uint32_t read_le32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t read_le16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
void write_le32(std::span<uint8_t> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

bool fail(std::string* error, const std::string& message) {
    if (error)
        *error = "DIB header: " + message;
    return false;
}

// The pixel index (or packed BGR for 24 bits) of column x of a row.
inline uint32_t dib_index(const uint8_t* row, int bit_count, int x) {
    switch (bit_count) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8:
        return row[x];
    default:
        return pixel_from_rgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
}

// Rows of a DIB (only `first_row` .. `first_row + rows` - 1, in the DIB's own
// bottom-up numbering, are present in `bits`) as a source for the stretch
// engine, top row 0.
class DibSource : public RowSource {
public:
    DibSource(const DibFormat& f, std::span<const uint8_t> bits, std::vector<uint32_t> colors,
              bool dest_mono)
        : m_format(f), m_bits(bits), m_colors(std::move(colors)), m_mono(dest_mono) {
        // Index lookups never run past the table: missing entries are black.
        if (f.bit_count <= 8)
            m_colors.resize(static_cast<size_t>(1) << f.bit_count, black_pixel);
        if (m_mono)
            for (auto& c : m_colors)
                c = mono_of(c);
    }
    int width() const override { return m_format.width; }
    int height() const override { return m_format.height; }
    const uint8_t* row_of(int top_row) const {
        size_t stored = m_format.top_down ? static_cast<size_t>(top_row)
                                          : static_cast<size_t>(m_format.height - 1 - top_row);
        return m_bits.data() + stored * m_format.stride;
    }
    void read(int y, int x0, int x1, uint32_t* out) override {
        const uint8_t* row = row_of(y);
        if (m_format.bit_count == 24) {
            for (int x = x0; x < x1; ++x) {
                uint32_t p = dib_index(row, 24, x);
                *out++ = m_mono ? mono_of(p) : p;
            }
        } else if (m_format.bit_count == 8) {
            const uint32_t* lut = m_colors.data();
            for (int x = x0; x < x1; ++x)
                *out++ = lut[row[x]];
        } else {
            for (int x = x0; x < x1; ++x)
                *out++ = m_colors[dib_index(row, m_format.bit_count, x)];
        }
    }

private:
    DibFormat m_format;
    std::span<const uint8_t> m_bits;
    std::vector<uint32_t> m_colors;
    bool m_mono;
};

} // namespace

std::optional<DibFormat> parse_dib_header(std::span<const uint8_t> info, UINT usage,
                                          std::string* error) {
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)
        return fail(error, "colour use " + std::to_string(usage) + " is neither RGB nor palette"),
               std::nullopt;
    if (info.size() < 4)
        return fail(error, "truncated before its size field"), std::nullopt;
    uint32_t size = read_le32(info, 0);
    if (size < sizeof(BITMAPINFOHEADER))
        return fail(error, "header size " + std::to_string(size) + " is below 40"), std::nullopt;
    if (size > info.size())
        return fail(error, "header size " + std::to_string(size) + " exceeds the " +
                               std::to_string(info.size()) + " bytes given"),
               std::nullopt;
    int32_t width = static_cast<int32_t>(read_le32(info, 4));
    int32_t height = static_cast<int32_t>(read_le32(info, 8));
    uint16_t planes = read_le16(info, 12);
    uint16_t bit_count = read_le16(info, 14);
    uint32_t compression = read_le32(info, 16);
    uint32_t used = read_le32(info, 32);
    if (width <= 0 || width > max_bitmap_side)
        return fail(error, "width " + std::to_string(width) + " is out of range"), std::nullopt;
    if (height == 0 || height < -max_bitmap_side || height > max_bitmap_side)
        return fail(error, "height " + std::to_string(height) + " is out of range"), std::nullopt;
    if (planes != 1)
        return fail(error, std::to_string(planes) + " planes, not 1"), std::nullopt;
    if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24)
        return fail(error, "bit count " + std::to_string(bit_count) + " is not 1, 4, 8 or 24"),
               std::nullopt;
    if (compression != BI_RGB)
        return fail(error, "compression " + std::to_string(compression) + " is not supported"),
               std::nullopt;
    DibFormat f;
    f.width = width;
    f.height = height < 0 ? -height : height;
    f.top_down = height < 0;
    f.bit_count = bit_count;
    f.header_size = size;
    if (bit_count <= 8) {
        uint32_t full = 1u << bit_count;
        if (used > full)
            return fail(error, std::to_string(used) + " colours for " + std::to_string(bit_count) +
                                   " bits per pixel"),
                   std::nullopt;
        f.colors = static_cast<int>(used ? used : full);
    }
    f.table_size = static_cast<size_t>(f.colors) * (usage == DIB_PAL_COLORS ? 2 : 4);
    if (f.header_size + f.table_size > info.size())
        return fail(error, "colour table of " + std::to_string(f.colors) +
                               " entries runs past the " + std::to_string(info.size()) +
                               " bytes given"),
               std::nullopt;
    f.stride = ((static_cast<size_t>(width) * bit_count + 31) / 32) * 4;
    return f;
}

std::vector<uint32_t> dib_colors(const DibFormat& f, std::span<const uint8_t> info, UINT usage,
                                 const std::vector<PALETTEENTRY>& palette) {
    std::vector<uint32_t> colors(static_cast<size_t>(f.colors));
    size_t at = f.header_size;
    for (int i = 0; i < f.colors; ++i) {
        if (usage == DIB_PAL_COLORS) {
            size_t index = read_le16(info, at + static_cast<size_t>(i) * 2);
            if (palette.empty()) {
                colors[static_cast<size_t>(i)] = black_pixel;
            } else {
                const PALETTEENTRY& e = palette[index < palette.size() ? index : 0];
                colors[static_cast<size_t>(i)] = pixel_from_rgb(e.peRed, e.peGreen, e.peBlue);
            }
        } else {
            const uint8_t* q = info.data() + at + static_cast<size_t>(i) * 4;
            colors[static_cast<size_t>(i)] = pixel_from_rgb(q[2], q[1], q[0]);
        }
    }
    return colors;
}

int stretch_dib_bits(HDC handle, int x, int y, int width, int height, int src_x, int src_y,
                     int src_width, int src_height, std::span<const uint8_t> bits,
                     std::span<const uint8_t> info, UINT usage, DWORD rop) {
    auto dc = find_dc(handle);
    if (!dc)
        return 0;
    auto f = parse_dib_header(info, usage);
    if (!f)
        return 0;
    uint8_t code = rop3_code(rop);
    if (rop_uses_source(code) && f->image_size() > bits.size())
        return 0; // rows claimed past the memory given
    Ink pattern;
    if (rop_uses_pattern(code)) {
        pattern = realize_brush(*dc, dc->state.brush.get());
        if (pattern.none)
            return 0;
    }
    constexpr int limit = 1 << 20;
    for (int v : {x, y, width, height, src_x, src_y, src_width, src_height})
        if (v > limit || v < -limit)
            return 0;
    // The source rectangle counts rows from the bottom of a bottom-up DIB.
    bool flip = src_height < 0;
    int sy = flip ? src_y + src_height : src_y;
    int sh = flip ? -src_height : src_height;
    int top = f->top_down ? sy : f->height - sy - sh;
    Canvas canvas(*dc);
    DibSource source(*f, bits, dib_colors(*f, info, usage, dc->palette_entries()), dc->mono());
    StretchRequest rq{dc->to_device_x64(x),
                      dc->to_device_y64(y),
                      width,
                      height,
                      src_x,
                      flip ? top + sh : top,
                      src_width,
                      flip ? -sh : sh,
                      rop_uses_pattern(code) ? &pattern : nullptr,
                      code,
                      dc->state.stretch_mode};
    if (!rop_uses_source(code)) {
        pattern_rect(canvas, rq.x, rq.y, width, height, pattern, code);
        return sh;
    }
    stretch(canvas, source, rq);
    return sh;
}

int set_dib_bits_to_device(HDC handle, int x, int y, int width, int height, int src_x, int src_y,
                           UINT start_scan, UINT scan_count, std::span<const uint8_t> bits,
                           std::span<const uint8_t> info, UINT usage) {
    auto dc = find_dc(handle);
    constexpr int limit = 1 << 20; // far beyond any 16-bit coordinate and its origin
    auto far = [](int v) { return v > limit || v < -limit; };
    if (!dc || width <= 0 || height <= 0 || width > limit || height > limit || far(x) || far(y) ||
        far(src_x) || far(src_y))
        return 0;
    auto f = parse_dib_header(info, usage);
    if (!f || start_scan >= static_cast<UINT>(f->height))
        return 0;
    UINT scans = std::min<UINT>(scan_count, static_cast<UINT>(f->height) - start_scan);
    if (static_cast<size_t>(scans) * f->stride > bits.size())
        return 0;
    DibFormat band = *f; // just the rows present in bits
    band.height = static_cast<int>(scans);
    DibSource source(band, bits, dib_colors(*f, info, usage, dc->palette_entries()), dc->mono());
    Canvas canvas(*dc);
    int dx = dc->to_device_x(x), dy = dc->to_device_y(y);
    int x0 = std::max(src_x, 0), x1 = std::min(src_x + width, f->width);
    if (x0 >= x1)
        return static_cast<int>(scans);
    std::vector<uint32_t> row(static_cast<size_t>(x1 - x0));
    for (UINT i = 0; i < scans; ++i) {
        // Row r of the DIB (counted from its first stored row) lands at the
        // destination row of its place inside the source rectangle.
        int r = static_cast<int>(start_scan + i);
        int offset = f->top_down ? r - src_y : src_y + height - 1 - r;
        if (offset < 0 || offset >= height)
            continue;
        int band_top_row =
            band.top_down ? static_cast<int>(i) : band.height - 1 - static_cast<int>(i);
        source.read(band_top_row, x0, x1, row.data());
        canvas.combine_row(dy + offset, dx + (x0 - src_x), dx + (x1 - src_x), row.data(), nullptr,
                           rop3_code(SRCCOPY));
    }
    return static_cast<int>(scans);
}

int set_dib_bits(HDC handle, HBITMAP bitmap, UINT start_scan, UINT scan_count,
                 std::span<const uint8_t> bits, std::span<const uint8_t> info, UINT usage) {
    auto bmp = find_bitmap(static_cast<uint16_t>(bitmap));
    auto dc = find_dc(handle);
    if (!bmp || (usage == DIB_PAL_COLORS && !dc))
        return 0;
    auto f = parse_dib_header(info, usage);
    if (!f || start_scan >= static_cast<UINT>(f->height))
        return 0;
    UINT scans = std::min<UINT>(scan_count, static_cast<UINT>(f->height) - start_scan);
    if (static_cast<size_t>(scans) * f->stride > bits.size())
        return 0;
    const std::vector<PALETTEENTRY> none;
    DibFormat band = *f;
    band.height = static_cast<int>(scans);
    DibSource source(band, bits, dib_colors(*f, info, usage, dc ? dc->palette_entries() : none),
                     bmp->mono);
    int w = std::min(f->width, bmp->width);
    for (UINT i = 0; i < scans; ++i) {
        int r = static_cast<int>(start_scan + i);
        // Bottom-up DIB rows count from the bitmap's bottom.
        int target = f->top_down ? r : bmp->height - 1 - r;
        if (target < 0 || target >= bmp->height)
            continue;
        int band_top_row =
            band.top_down ? static_cast<int>(i) : band.height - 1 - static_cast<int>(i);
        source.read(band_top_row, 0, w, &bmp->pixels[static_cast<size_t>(target) * bmp->width]);
    }
    return static_cast<int>(scans);
}

namespace {

// The colours get_dib_bits writes for 4- and 8-bit DIBs of a true-colour
// bitmap: the 16 standard colours, and a 6 x 6 x 6 cube with a grey ramp.
std::vector<uint32_t> output_palette(int bit_count) {
    std::vector<uint32_t> p;
    if (bit_count == 1) {
        p = {black_pixel, white_pixel};
    } else if (bit_count == 4) {
        static const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        p.assign(vga, vga + 16);
    } else {
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back(pixel_from_rgb(static_cast<uint8_t>(r * 51),
                                               static_cast<uint8_t>(g * 51),
                                               static_cast<uint8_t>(b * 51)));
        for (int i = 0; i < 40; ++i) {
            auto v = static_cast<uint8_t>(i * 255 / 39);
            p.push_back(pixel_from_rgb(v, v, v));
        }
    }
    return p;
}

uint32_t nearest(const std::vector<uint32_t>& palette, uint32_t pixel) {
    uint32_t best = 0;
    long best_d = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        long dr = long((palette[i] >> 16) & 0xFF) - long((pixel >> 16) & 0xFF);
        long dg = long((palette[i] >> 8) & 0xFF) - long((pixel >> 8) & 0xFF);
        long db = long(palette[i] & 0xFF) - long(pixel & 0xFF);
        long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = static_cast<uint32_t>(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

} // namespace

int get_dib_bits(HDC handle, HBITMAP bitmap, UINT start_scan, UINT scan_count,
                 std::span<uint8_t> bits, std::span<uint8_t> info, UINT usage) {
    auto bmp = find_bitmap(static_cast<uint16_t>(bitmap));
    if (!bmp || !find_dc(handle) || usage != DIB_RGB_COLORS ||
        info.size() < sizeof(BITMAPINFOHEADER))
        return 0;
    // The caller gives the format it wants in the header; the size follows
    // the bitmap.
    write_le32(info, 4, static_cast<uint32_t>(bmp->width));
    write_le32(info, 8, static_cast<uint32_t>(bmp->height));
    write_le32(info, 32, 0); // a full colour table
    auto f = parse_dib_header(info, usage);
    if (!f)
        return 0;
    write_le32(info, 20, static_cast<uint32_t>(f->image_size()));
    std::vector<uint32_t> palette;
    if (f->bit_count <= 8) {
        palette = output_palette(f->bit_count);
        palette.resize(static_cast<size_t>(f->colors), black_pixel);
        for (size_t i = 0; i < palette.size(); ++i) {
            uint8_t* q = info.data() + f->header_size + i * 4;
            q[0] = static_cast<uint8_t>(palette[i]);
            q[1] = static_cast<uint8_t>(palette[i] >> 8);
            q[2] = static_cast<uint8_t>(palette[i] >> 16);
            q[3] = 0;
        }
    }
    if (bits.empty())
        return bmp->height;
    if (start_scan >= static_cast<UINT>(f->height))
        return 0;
    UINT scans = std::min<UINT>(scan_count, static_cast<UINT>(f->height) - start_scan);
    if (static_cast<size_t>(scans) * f->stride > bits.size())
        return 0;
    for (UINT i = 0; i < scans; ++i) {
        int r = static_cast<int>(start_scan + i);
        int source_row = f->top_down ? r : bmp->height - 1 - r;
        const uint32_t* in = &bmp->pixels[static_cast<size_t>(source_row) * bmp->width];
        uint8_t* out = bits.data() + static_cast<size_t>(i) * f->stride;
        std::memset(out, 0, f->stride);
        for (int x = 0; x < f->width; ++x) {
            uint32_t p = in[x] & 0xFFFFFF;
            switch (f->bit_count) {
            case 1:
                if (nearest(palette, p))
                    out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
                break;
            case 4:
                out[x >> 1] |= static_cast<uint8_t>(nearest(palette, p) << ((x & 1) ? 0 : 4));
                break;
            case 8:
                out[x] = static_cast<uint8_t>(nearest(palette, p));
                break;
            default:
                out[x * 3] = static_cast<uint8_t>(p);
                out[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
                out[x * 3 + 2] = static_cast<uint8_t>(p >> 16);
            }
        }
    }
    return static_cast<int>(scans);
}

HBITMAP bitmap_from_packed_dib(std::span<const uint8_t> packed, bool mono) {
    auto f = parse_dib_header(packed, DIB_RGB_COLORS);
    if (!f)
        return HBITMAP{};
    size_t offset = f->header_size + f->table_size;
    if (offset > packed.size() || f->image_size() > packed.size() - offset)
        return HBITMAP{};
    auto bmp = make_bitmap(f->width, f->height, mono);
    if (!bmp)
        return HBITMAP{};
    uint16_t handle = add_object(bmp);
    if (!handle)
        return HBITMAP{};
    set_dib_bits(HDC{}, HBITMAP{handle}, 0, static_cast<UINT>(f->height), packed.subspan(offset),
                 packed, DIB_RGB_COLORS);
    return HBITMAP{handle};
}

} // namespace win16::gdi

using namespace win16::gdi;

namespace {

// The readable bytes at a DIB pointer: to the end of its global block.
std::span<const uint8_t> readable(const void* p) {
    auto extent = env::global_extent(p);
    if (!extent)
        return {};
    return {extent->data(), extent->size()};
}

} // namespace

int StretchDIBits(HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width,
                  int src_height, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    auto info_bytes = readable(info);
    if (info_bytes.empty())
        return 0;
    return stretch_dib_bits(dc, x, y, width, height, src_x, src_y, src_width, src_height,
                            readable(bits), info_bytes, usage, rop);
}

int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int src_x, int src_y,
                      UINT start_scan, UINT scan_count, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
    auto info_bytes = readable(info);
    auto bits_bytes = readable(bits);
    if (info_bytes.empty() || bits_bytes.empty())
        return 0;
    return set_dib_bits_to_device(dc, x, y, width, height, src_x, src_y, start_scan, scan_count,
                                  bits_bytes, info_bytes, usage);
}

HBITMAP CreateDIBitmap(HDC handle, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    auto dc = find_dc(handle);
    auto header_bytes = readable(header);
    if (header_bytes.size() < sizeof(BITMAPINFOHEADER))
        return HBITMAP{};
    int32_t width =
        static_cast<int32_t>(header_bytes[4] | (header_bytes[5] << 8) | (header_bytes[6] << 16) |
                             (uint32_t(header_bytes[7]) << 24));
    int32_t height =
        static_cast<int32_t>(header_bytes[8] | (header_bytes[9] << 8) | (header_bytes[10] << 16) |
                             (uint32_t(header_bytes[11]) << 24));
    // A top-down height; -2^31 has no positive counterpart and is far too
    // tall anyway.
    if (height < 0)
        height = height == INT32_MIN ? 0 : -height;
    // The bitmap is of the DC's kind: colour for the screen.
    auto bmp = make_bitmap(width, height, dc ? dc->mono() : false);
    if (!bmp)
        return HBITMAP{};
    uint16_t h = add_object(bmp);
    if (!h)
        return HBITMAP{};
    if (init & CBM_INIT) {
        if (set_dib_bits(handle, HBITMAP{h}, 0, static_cast<UINT>(height), readable(bits),
                         readable(info), usage) == 0) {
            remove_object(h);
            return HBITMAP{};
        }
    }
    return HBITMAP{h};
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    auto data = env::bitmap_resource(instance, name);
    if (!data)
        return HBITMAP{};
    return bitmap_from_packed_dib(*data);
}
