// Device-independent bitmaps with explicit sizes.
//
// Every DIB call of the Win16 interface comes here with the number of bytes
// each pointer may be read (or written) at; the Win16 entry points take
// those sizes from the global memory blocks holding the pointers. A header
// that claims more pixels or colours than its bytes hold is refused before
// anything is read past them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win16/gdi.h"

namespace win16::gdi {

struct DibFormat {
    int width = 0;
    int height = 0;        // rows, positive
    bool top_down = false; // a negative biHeight: top row first
    int bit_count = 0;     // 1, 4, 8 or 24
    int colors = 0;        // colour-table entries
    size_t header_size = 0;
    size_t table_size = 0; // bytes of the colour table
    size_t stride = 0;     // bytes per row, a multiple of 4
    size_t image_size() const { return stride * static_cast<size_t>(height); }
};

// Checks a BITMAPINFO of info.size() bytes for `usage` (DIB_RGB_COLORS or
// DIB_PAL_COLORS). On failure the result is empty and `error` says what is
// wrong ("DIB header: bit count 16 is not 1, 4, 8 or 24").
std::optional<DibFormat> parse_dib_header(std::span<const uint8_t> info, UINT usage,
                                          std::string* error = nullptr);

// The colour table as device pixels: RGBQUADs, or palette indexes into
// `palette` (DIB_PAL_COLORS; an index past its end gives entry 0).
std::vector<uint32_t> dib_colors(const DibFormat& format, std::span<const uint8_t> info, UINT usage,
                                 const std::vector<PALETTEENTRY>& palette);

int stretch_dib_bits(HDC dc, int x, int y, int width, int height, int src_x, int src_y,
                     int src_width, int src_height, std::span<const uint8_t> bits,
                     std::span<const uint8_t> info, UINT usage, DWORD rop);
int set_dib_bits_to_device(HDC dc, int x, int y, int width, int height, int src_x, int src_y,
                           UINT start_scan, UINT scan_count, std::span<const uint8_t> bits,
                           std::span<const uint8_t> info, UINT usage);
int set_dib_bits(HDC dc, HBITMAP bitmap, UINT start_scan, UINT scan_count,
                 std::span<const uint8_t> bits, std::span<const uint8_t> info, UINT usage);
// bits may be empty: only the header's image size and the colour table are
// filled in.
int get_dib_bits(HDC dc, HBITMAP bitmap, UINT start_scan, UINT scan_count, std::span<uint8_t> bits,
                 std::span<uint8_t> info, UINT usage);

// A colour device bitmap from a packed DIB (header, colour table, rows):
// bitmap resources and icons. 0 when the DIB is malformed.
HBITMAP bitmap_from_packed_dib(std::span<const uint8_t> packed, bool mono = false);

} // namespace win16::gdi
