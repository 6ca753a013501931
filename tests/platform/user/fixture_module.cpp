// A library module whose resources the cursor tests load: a 32 x 32 cursor
// (a black square with a white centre on a transparent field, hot spot
// (5, 7)), a cursor whose masks are cut off, and an icon.
#include <win16/module.h>
#include <win16/user.h>

namespace {

struct CursorResource {
    CURSORSHAPE shape{5, 7, 32, 32, 4, 1, 1};
    uint8_t and_mask[128];
    uint8_t xor_mask[128];
};

constexpr CursorResource make_square() {
    CursorResource r{};
    r.shape = CURSORSHAPE{5, 7, 32, 32, 4, 1, 1};
    for (int y = 0; y < 32; ++y)
        for (int b = 0; b < 4; ++b) {
            bool inside = y >= 8 && y < 24 && b >= 1 && b < 3;
            r.and_mask[y * 4 + b] = inside ? 0x00 : 0xFF;
            r.xor_mask[y * 4 + b] = (inside && y >= 12 && y < 20) ? 0xFF : 0x00;
        }
    return r;
}

constexpr CursorResource kSquare = make_square();
constexpr CURSORSHAPE kTruncated{0, 0, 32, 32, 4, 1, 1};

} // namespace

WIN16_RESOURCE(RT_CURSOR, 200, &kSquare, sizeof kSquare);
WIN16_RESOURCE(RT_CURSOR, 201, &kTruncated, sizeof kTruncated);
WIN16_RESOURCE(RT_ICON, 300, &kSquare, sizeof kSquare);

WIN16_MODULE(.kind = WIN16_LIBRARY);
