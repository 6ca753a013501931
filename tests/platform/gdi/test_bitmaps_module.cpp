// A library module whose only content is bitmap resources, for LoadBitmap.
#include "win16/kernel.h"
#include "win16/module.h"

namespace {

// A packed 2 x 2, 24-bit DIB: header, no colour table, bottom row first
// (blue, green, red; rows padded to 4 bytes).
alignas(8) const unsigned char kTwoByTwo[] = {
    40,
    0,
    0,
    0,
    2,
    0,
    0,
    0,
    2,
    0,
    0,
    0,
    1,
    0,
    24,
    0,
    0,
    0,
    0,
    0,
    16,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // bottom row: blue, white
    255,
    0,
    0,
    255,
    255,
    255,
    0,
    0,
    // top row: red, green
    0,
    0,
    255,
    0,
    255,
    0,
    0,
    0,
};

// A header that claims 100 rows over the same bytes.
alignas(8) const unsigned char kTooTall[] = {
    40, 0, 0, 0, 2, 0, 0, 0, 100, 0, 0, 0, 1, 0, 24, 0, 0,   0, 0, 0,   0,   0,   0, 0,
    0,  0, 0, 0, 0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0,  0, 255, 0, 0, 255, 255, 255, 0, 0,
};

} // namespace

WIN16_RESOURCE(RT_BITMAP, 7, kTwoByTwo, sizeof kTwoByTwo);
WIN16_RESOURCE(RT_BITMAP, 8, kTooTall, sizeof kTooTall);
WIN16_MODULE(.kind = WIN16_LIBRARY);
