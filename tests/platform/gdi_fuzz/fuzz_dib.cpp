// Feeds arbitrary BITMAPINFO and row bytes to the DIB calls: whatever the
// header claims, nothing may be read past the bytes given.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gdi/dib.h"
#include "win16/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HDC dc = [] {
        HDC d = CreateCompatibleDC(HDC{});
        SelectObject(d, CreateBitmap(32, 24, 1, 24, nullptr));
        return d;
    }();
    if (size < 2)
        return 0;
    // The first two bytes split the rest into the header block and the rows;
    // each lands in a buffer of exactly its size so that overreads show.
    size_t split = std::min<size_t>(static_cast<size_t>(data[0] | (data[1] << 8)), size - 2);
    std::vector<uint8_t> info(data + 2, data + 2 + split);
    std::vector<uint8_t> bits(data + 2 + split, data + size);
    for (UINT usage : {DIB_RGB_COLORS, DIB_PAL_COLORS}) {
        win16::gdi::parse_dib_header(info, usage);
        win16::gdi::stretch_dib_bits(dc, -3, 2, 40, 17, 1, -2, 9, 30, bits, info, usage, SRCCOPY);
        win16::gdi::set_dib_bits_to_device(dc, 1, 1, 20, 20, 0, 0, 0, 40, bits, info, usage);
    }
    std::vector<uint8_t> packed(data + 2, data + size);
    if (HBITMAP b = win16::gdi::bitmap_from_packed_dib(packed))
        DeleteObject(b);
    return 0;
}
