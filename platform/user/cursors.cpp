// Cursors and icons: AND/XOR masks with a hot spot, from resources, made
// at run time, or the platform's own shapes (drawn here by rule).
#include "user/cursors.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

#include "kernel/handle_table.h"
#include "kernel/process_wide.h"
#include "user/state.h"
#include "win16/gdi.h"

namespace win16::user {
namespace {

struct Shape {
    CursorImage image;
    bool icon = false;
    bool shared = false; // loaded from resources or built in: LoadCursor hands it out again
};

struct Shapes : kernel::HandleTable<Shape> {
    Shapes() : HandleTable(0x0100, 0x7FFF) {}
};

kernel::HandleTable<Shape>& shapes() {
    return kernel::process_wide<Shapes>();
}

std::map<std::pair<uint16_t, uintptr_t>, uint16_t>& loaded() {
    struct Loaded;
    return kernel::process_wide<std::map<std::pair<uint16_t, uintptr_t>, uint16_t>, Loaded>();
}

uint16_t g_current = 0;
int g_show_count = 0;

// Built-in shapes: a rule per pixel (0 black, 1 white, 2 transparent,
// 3 invert) over 32 x 32.
using Rule = CursorPixel (*)(int x, int y);

constexpr CursorPixel B = CursorPixel::Black, W = CursorPixel::White, T = CursorPixel::Transparent;

// The arrow, drawn as it should look: '#' black, 'o' white.
constexpr const char* kArrow[] = {
    "#",           "##",           "#o#",         "#oo#",        "#ooo#",
    "#oooo#",      "#ooooo#",      "#oooooo#",    "#ooooooo#",   "#oooooooo#",
    "#ooooooooo#", "#oooooo#####", "#ooo#oo#",    "#oo# #oo#",   "#o#  #oo#",
    "##    #oo#",  "#     #oo#",   "       #oo#", "       #oo#", "        ##",
};

CursorPixel arrow(int x, int y) {
    if (y >= static_cast<int>(std::size(kArrow)))
        return T;
    const char* row = kArrow[y];
    if (x >= static_cast<int>(std::strlen(row)))
        return T;
    return row[x] == '#' ? B : row[x] == 'o' ? W : T;
}

CursorPixel ibeam(int x, int y) {
    if (y < 4 || y > 27 || x < 12 || x > 20)
        return T;
    if (y == 4 || y == 27)
        return (x != 16) ? B : T;
    return x == 16 ? CursorPixel::Invert : T;
}

CursorPixel hourglass(int x, int y) {
    if (x < 6 || x > 26 || y < 2 || y > 29)
        return T;
    if (y <= 4 || y >= 27)
        return (y == 2 || y == 4 || y == 27 || y == 29 || x == 6 || x == 26) ? B : W;
    int half = y < 16 ? 16 - y : y - 15; // distance from the waist
    int l = 16 - std::min(half, 9) - 1, r = 16 + std::min(half, 9) + 1;
    if (x < l || x > r)
        return T;
    if (x == l || x == r)
        return B;
    // Sand: the top bulb's upper part and the bottom bulb's lower part.
    bool sand = (y < 16 && y > 9) || (y > 22);
    return sand ? B : W;
}

CursorPixel cross(int x, int y) {
    if ((x == 15 || x == 16) && y >= 4 && y <= 27)
        return B;
    if ((y == 15 || y == 16) && x >= 4 && x <= 27)
        return B;
    return T;
}

CursorPixel up_arrow(int x, int y) {
    int d = std::abs(x - 16);
    if (y < 2 || y > 29)
        return T;
    if (y < 14) {
        if (d > y - 2)
            return T;
        return (d == y - 2 || y == 13) ? B : W;
    }
    if (d > 3)
        return T;
    return (d == 3 || y == 29) ? B : W;
}

CursorPixel size_arrows(int x, int y) {
    CursorPixel v = up_arrow(x, y < 16 ? y : 31 - y);
    if (v != T)
        return v;
    return up_arrow(y, x < 16 ? x : 31 - x);
}

CursorPixel box_icon(int x, int y) {
    // A window: frame, caption bar and blank client area.
    if (x < 2 || x > 29 || y < 3 || y > 28)
        return T;
    if (x == 2 || x == 29 || y == 3 || y == 28 || y == 9)
        return B;
    return y < 9 ? B : W;
}

CursorPixel circle_mark(int x, int y, bool (*mark)(int, int)) {
    double dx = x - 15.5, dy = y - 15.5, d = std::sqrt(dx * dx + dy * dy);
    if (d > 15)
        return T;
    if (d > 13.5)
        return B;
    return mark(x, y) ? B : W;
}

bool stop_mark(int x, int y) {
    return std::abs(x - y) <= 1 || std::abs(x + y - 31) <= 1 ? (x > 8 && x < 23) : false;
}
bool info_mark(int x, int y) {
    return (x >= 14 && x <= 17) && ((y >= 7 && y <= 10) || (y >= 13 && y <= 24));
}
bool question_mark(int x, int y) {
    double dx = x - 15.5, dy = y - 12, d = std::sqrt(dx * dx + dy * dy);
    bool hook = d >= 3 && d <= 6 && !(y > 12 && x < 16);
    bool stem = x >= 14 && x <= 17 && y >= 16 && y <= 20;
    bool dot = x >= 14 && x <= 17 && y >= 22 && y <= 25;
    return hook || stem || dot;
}

CursorPixel stop_icon(int x, int y) {
    return circle_mark(x, y, stop_mark);
}
CursorPixel info_icon(int x, int y) {
    return circle_mark(x, y, info_mark);
}
CursorPixel question_icon(int x, int y) {
    return circle_mark(x, y, question_mark);
}

CursorPixel exclamation_icon(int x, int y) {
    // A triangle with the mark.
    if (y < 2 || y > 29)
        return T;
    int half = (y - 2) / 2 + 1;
    int d = std::abs(x - 16);
    if (d > half)
        return T;
    if (d == half || y == 29)
        return B;
    bool mark = x >= 15 && x <= 17 && ((y >= 10 && y <= 21) || (y >= 24 && y <= 26));
    return mark ? B : W;
}

struct Builtin {
    uint16_t id;
    bool icon;
    Rule rule;
    int hot_x, hot_y;
};

constexpr Builtin kBuiltins[] = {
    {32512, false, arrow, 0, 0},
    {32513, false, ibeam, 16, 16},
    {32514, false, hourglass, 16, 16},
    {32515, false, cross, 16, 16},
    {32516, false, up_arrow, 16, 2},
    {32640, false, size_arrows, 16, 16},
    {32641, false, box_icon, 16, 16},
    {32512, true, box_icon, 16, 16},
    {32513, true, stop_icon, 16, 16},
    {32514, true, question_icon, 16, 16},
    {32515, true, exclamation_icon, 16, 16},
    {32516, true, info_icon, 16, 16},
};

uint16_t add_shape(Shape s) {
    return shapes().add(std::move(s));
}

uint16_t builtin(uint16_t id, bool icon) {
    auto key = std::make_pair<uint16_t, uintptr_t>(0, (icon ? 0x10000u : 0u) | id);
    auto it = loaded().find(key);
    if (it != loaded().end())
        return it->second;
    for (const Builtin& b : kBuiltins) {
        if (b.id != id || b.icon != icon)
            continue;
        Shape s;
        s.icon = icon;
        s.shared = true;
        s.image.width = s.image.height = 32;
        s.image.hot_x = b.hot_x;
        s.image.hot_y = b.hot_y;
        s.image.pixels.resize(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                s.image.pixels[y * 32 + x] = b.rule(x, y);
        uint16_t h = add_shape(std::move(s));
        loaded()[key] = h;
        return h;
    }
    return 0;
}

bool decode_masks(CursorImage& img, int cx, int cy, int stride, const uint8_t* and_mask,
                  const uint8_t* xor_mask) {
    if (cx <= 0 || cy <= 0 || cx > 256 || cy > 256 || stride < (cx + 7) / 8)
        return false;
    img.width = cx;
    img.height = cy;
    img.pixels.resize(static_cast<size_t>(cx) * cy);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            int bit = 7 - (x & 7);
            bool a = (and_mask[y * stride + x / 8] >> bit) & 1;
            bool o = (xor_mask[y * stride + x / 8] >> bit) & 1;
            img.pixels[y * cx + x] = a ? (o ? CursorPixel::Invert : CursorPixel::Transparent)
                                       : (o ? CursorPixel::White : CursorPixel::Black);
        }
    return true;
}

// A cursor or icon resource: CURSORSHAPE, the AND mask, the XOR mask.
uint16_t from_resource(HINSTANCE instance, LPCSTR name, bool icon) {
    auto key =
        std::make_pair(instance.value, (icon ? 1u : 0u) | (reinterpret_cast<uintptr_t>(name) << 1));
    bool by_id = IS_INTRESOURCE(name);
    if (by_id) {
        auto it = loaded().find(key);
        if (it != loaded().end() && shapes().find(it->second))
            return it->second;
    }
    HRSRC res = FindResource(instance, name,
                             icon ? static_cast<LPCSTR>(RT_ICON) : static_cast<LPCSTR>(RT_CURSOR));
    if (!res)
        return 0;
    DWORD size = SizeofResource(instance, res);
    HGLOBAL g = LoadResource(instance, res);
    auto* data = static_cast<const uint8_t*>(g ? LockResource(g) : nullptr);
    if (!data || size < sizeof(CURSORSHAPE))
        return 0;
    CURSORSHAPE hdr;
    std::memcpy(&hdr, data, sizeof hdr);
    size_t mask = static_cast<size_t>(std::max<int>(hdr.cbWidth, 0)) * std::max<int>(hdr.cy, 0);
    if (hdr.Planes != 1 || hdr.BitsPixel != 1 || size < sizeof hdr + 2 * mask) {
        debug_line("LoadCursor/LoadIcon: malformed cursor or icon resource");
        return 0;
    }
    Shape s;
    s.icon = icon;
    s.shared = true;
    if (!decode_masks(s.image, hdr.cx, hdr.cy, hdr.cbWidth, data + sizeof hdr,
                      data + sizeof hdr + mask))
        return 0;
    s.image.hot_x = std::clamp<int>(hdr.xHotSpot, 0, hdr.cx - 1);
    s.image.hot_y = std::clamp<int>(hdr.yHotSpot, 0, hdr.cy - 1);
    uint16_t h = add_shape(std::move(s));
    if (by_id)
        loaded()[key] = h;
    return h;
}

void refresh_screen_cursor() {
    const Shape* s = g_current ? shapes().find(g_current) : nullptr;
    show_screen_cursor(g_show_count >= 0 && s ? &s->image : nullptr);
}

} // namespace

const CursorImage* cursor_image(HCURSOR cursor) {
    const Shape* s = shapes().find(cursor.value);
    return s ? &s->image : nullptr;
}

const CursorImage* icon_image(HICON icon) {
    const Shape* s = shapes().find(icon.value);
    return s ? &s->image : nullptr;
}

} // namespace win16::user

using namespace win16::user;
namespace gdi = win16::gdi;
namespace kernel = win16::kernel;

extern "C" {

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (!name)
        return HCURSOR();
    if (!instance)
        return IS_INTRESOURCE(name)
                   ? HCURSOR(
                         builtin(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)), false))
                   : HCURSOR();
    return HCURSOR(from_resource(instance, name, false));
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (!name)
        return HICON();
    if (!instance)
        return IS_INTRESOURCE(name)
                   ? HICON(builtin(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)), true))
                   : HICON();
    return HICON(from_resource(instance, name, true));
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old(g_current);
    uint16_t next = (cursor && shapes().find(cursor.value)) ? cursor.value : 0;
    if (next == g_current)
        return old;
    g_current = next;
    refresh_screen_cursor();
    return old;
}

HCURSOR GetCursor() {
    return HCURSOR(g_current);
}

int ShowCursor(BOOL show) {
    int before = g_show_count;
    g_show_count += show ? 1 : -1;
    if ((before >= 0) != (g_show_count >= 0))
        refresh_screen_cursor();
    return g_show_count;
}

BOOL DestroyCursor(HCURSOR cursor) {
    Shape* s = shapes().find(cursor.value);
    if (!s || s->icon)
        return FALSE;
    // The platform's own cursors are shared by everyone and stay.
    for (auto& [key, h] : loaded())
        if (h == cursor.value && key.first == 0)
            return TRUE;
    for (auto it = loaded().begin(); it != loaded().end(); ++it)
        if (it->second == cursor.value) {
            loaded().erase(it);
            break;
        }
    if (g_current == cursor.value) {
        g_current = 0;
        refresh_screen_cursor();
    }
    return shapes().remove(cursor.value) ? TRUE : FALSE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    const Shape* s = shapes().find(icon.value);
    if (!s || !hdc)
        return FALSE;
    const CursorImage& img = s->image;
    for (int j = 0; j < img.height; ++j)
        for (int i = 0; i < img.width; ++i) {
            switch (img.pixels[j * img.width + i]) {
            case CursorPixel::Black:
                SetPixel(hdc, x + i, y + j, RGB(0, 0, 0));
                break;
            case CursorPixel::White:
                SetPixel(hdc, x + i, y + j, RGB(255, 255, 255));
                break;
            case CursorPixel::Invert: {
                COLORREF c = GetPixel(hdc, x + i, y + j);
                if (c != CLR_INVALID)
                    SetPixel(hdc, x + i, y + j, c ^ 0x00FFFFFF);
                break;
            }
            case CursorPixel::Transparent:
                break;
            }
        }
    return TRUE;
}

} // extern "C"
