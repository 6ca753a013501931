// Draws the About picture of the framework library: a winter night seen
// through a rounded window, a fir tree hung with a string of lights, a moon,
// stars, snow and a few gold notes. 288 x 320 pixels, 16 colours, written as
// a bottom-up .BMP image.
//
// The picture is drawn straight into palette indexes, so every pixel is one
// of the sixteen entries and the ones the About box changes at run time are
// exactly where they must be: entry 9 is everything around the window (the
// box paints it in the dialog face colour), and the bulbs of the string of
// lights, the only pixels of entries 10, 12 and 13, lie inside the animated
// rectangle x 85..171, y 95..124.
//
//     aboutart <output.bmp>
#include "tools/common/dib_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 288;
constexpr int kHeight = 320;

enum Colour : uint8_t {
    Black = 0,
    Night = 1,
    Dusk = 2,
    Snow = 3,
    SnowShade = 4,
    Fir = 5,
    FirLight = 6,
    Berry = 7,
    Gold = 8,
    Face = 9,
    BulbA = 10,
    Bark = 11,
    BulbB = 12,
    BulbC = 13,
    Frame = 14,
    Pale = 15,
};

// Entries 10, 12 and 13 start as red, green and yellow bulbs; the box then
// gives them new colours ten times a second.
constexpr DibColour kPalette[16] = {
    {0, 0, 0},     {14, 22, 60},   {38, 56, 120},  {255, 255, 255}, {196, 210, 232}, {10, 86, 40},
    {46, 140, 70}, {196, 24, 36},  {232, 184, 48}, {192, 192, 192}, {255, 70, 70},   {104, 66, 34},
    {80, 230, 90}, {255, 236, 90}, {72, 72, 84},   {255, 238, 176},
};

constexpr int kLightsLeft = 85, kLightsTop = 95, kLightsRight = 172, kLightsBottom = 125;

class Canvas {
public:
    Canvas() : m_pixels(kWidth * kHeight, Face) {}

    void set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) {
            m_pixels[y * kWidth + x] = c;
        }
    }
    uint8_t get(int x, int y) const { return m_pixels[y * kWidth + x]; }

    void disc(double cx, double cy, double r, uint8_t c) {
        for (int y = static_cast<int>(cy - r - 1); y <= cy + r + 1; ++y) {
            for (int x = static_cast<int>(cx - r - 1); x <= cx + r + 1; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                if (dx * dx + dy * dy <= r * r) {
                    set(x, y, c);
                }
            }
        }
    }

    // Even-odd scanline fill of a polygon.
    void polygon(const std::vector<std::pair<double, double>>& points, uint8_t c) {
        for (int y = 0; y < kHeight; ++y) {
            const double sy = y + 0.5;
            std::vector<double> crossings;
            for (size_t i = 0; i < points.size(); ++i) {
                auto [x0, y0] = points[i];
                auto [x1, y1] = points[(i + 1) % points.size()];
                if ((y0 <= sy && y1 > sy) || (y1 <= sy && y0 > sy)) {
                    crossings.push_back(x0 + (sy - y0) * (x1 - x0) / (y1 - y0));
                }
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                for (int x = static_cast<int>(std::ceil(crossings[i] - 0.5));
                     x + 0.5 <= crossings[i + 1]; ++x) {
                    set(x, y, c);
                }
            }
        }
    }

    void line(double x0, double y0, double x1, double y1, double width, uint8_t c) {
        const double length = std::hypot(x1 - x0, y1 - y0);
        const int steps = static_cast<int>(length * 2) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c);
        }
    }

    bool write(const char* path) const;

private:
    std::vector<uint8_t> m_pixels;
};

bool Canvas::write(const char* path) const {
    return dib_write_file(path, dib_4bit(kWidth, kHeight, m_pixels, kPalette, true));
}

// The window: a rectangle with rounded top corners and a two-pixel frame.
constexpr int kWinLeft = 10, kWinTop = 4, kWinRight = 278, kWinBottom = 316, kCorner = 24;

bool inside_window(int x, int y, int inset) {
    const int l = kWinLeft + inset, t = kWinTop + inset, r = kWinRight - inset,
              b = kWinBottom - inset, k = kCorner - inset;
    if (x < l || x >= r || y < t || y >= b) {
        return false;
    }
    const auto corner = [&](int cx, int cy) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        return dx * dx + dy * dy <= static_cast<double>(k) * k;
    };
    if (y < t + k && x < l + k) {
        return corner(l + k, t + k);
    }
    if (y < t + k && x >= r - k) {
        return corner(r - k, t + k);
    }
    if (y >= b - k && x < l + k) {
        return corner(l + k, b - k);
    }
    if (y >= b - k && x >= r - k) {
        return corner(r - k, b - k);
    }
    return true;
}

// Night above, dusk toward the horizon, mixed by an ordered dither so the
// band between them has no hard edge.
uint8_t sky_at(int x, int y) {
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const double t = (y - 40.0) / 170.0;
    const int level = static_cast<int>(t * 16);
    return level > kBayer[y & 3][x & 3] ? Dusk : Night;
}

void draw_sky(Canvas& c) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!inside_window(x, y, 0)) {
                continue;
            }
            if (!inside_window(x, y, 3)) {
                c.set(x, y, Frame);
                continue;
            }
            c.set(x, y, sky_at(x, y));
        }
    }
}

void draw_stars(Canvas& c) {
    // A fixed scatter, away from the moon and the tree's top.
    uint32_t state = 1995;
    for (int i = 0; i < 70; ++i) {
        state = state * 1103515245u + 12345u;
        const int x = 18 + static_cast<int>((state >> 8) % 252);
        state = state * 1103515245u + 12345u;
        const int y = 12 + static_cast<int>((state >> 8) % 150);
        if (c.get(x, y) != Night && c.get(x, y) != Dusk) {
            continue;
        }
        if (x > 80 && x < 180 && y > 20 && y < 140) {
            continue; // the tree
        }
        c.set(x, y, (i % 3) ? Pale : Snow);
        if (i % 7 == 0) {
            c.set(x - 1, y, Pale);
            c.set(x + 1, y, Pale);
            c.set(x, y - 1, Pale);
            c.set(x, y + 1, Pale);
        }
    }
}

// A crescent: the lit disc less a disc of sky over it, the sky there
// dithered as everywhere else, so that the dark side is plain night.
void draw_moon(Canvas& c) {
    constexpr double kX = 232, kY = 46, kR = 19, kShadowX = 241, kShadowY = 40, kShadowR = 17;
    for (int y = static_cast<int>(kY - kR) - 1; y <= kY + kR + 1; ++y) {
        for (int x = static_cast<int>(kX - kR) - 1; x <= kX + kR + 1; ++x) {
            const double dx = x + 0.5 - kX, dy = y + 0.5 - kY;
            const double sx = x + 0.5 - kShadowX, sy = y + 0.5 - kShadowY;
            if (dx * dx + dy * dy > kR * kR) {
                continue;
            }
            c.set(x, y, sx * sx + sy * sy <= kShadowR * kShadowR ? sky_at(x, y) : uint8_t{Pale});
        }
    }
}

void draw_hills(Canvas& c) {
    for (int x = 0; x < kWidth; ++x) {
        const double back = 214 + 10 * std::sin(x / 31.0) + 6 * std::sin(x / 13.0 + 1.0);
        const double front = 238 + 8 * std::sin(x / 23.0 + 2.0);
        for (int y = static_cast<int>(back); y < kHeight; ++y) {
            if (inside_window(x, y, 3)) {
                c.set(x, y, y < front ? SnowShade : Snow);
            }
        }
    }
}

void draw_tree(Canvas& c) {
    constexpr double cx = 128.5;
    c.polygon({{cx - 7, 232}, {cx + 7, 232}, {cx + 7, 250}, {cx - 7, 250}}, Bark);
    // Three tiers, each wider than the one above.
    const struct {
        double top, bottom, half;
    } tiers[] = {{34, 104, 40}, {60, 170, 58}, {116, 236, 72}};
    for (const auto& t : tiers) {
        c.polygon({{cx, t.top}, {cx + t.half, t.bottom}, {cx - t.half, t.bottom}}, Fir);
        // The lit side of each tier.
        c.polygon({{cx, t.top + 4}, {cx - t.half + 8, t.bottom - 3}, {cx - 4, t.bottom - 3}},
                  FirLight);
        // Snow along the bottom edge.
        for (int x = static_cast<int>(cx - t.half); x <= cx + t.half; ++x) {
            const int drop = static_cast<int>(2 + 2 * std::sin(x * 0.7));
            for (int y = static_cast<int>(t.bottom) - 3; y < t.bottom - 3 + drop; ++y) {
                if (c.get(x, y) == Fir || c.get(x, y) == FirLight) {
                    c.set(x, y, Snow);
                }
            }
        }
    }
    // The star on top.
    std::vector<std::pair<double, double>> star;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = (i % 2) ? 5.0 : 12.0;
        star.push_back({cx + r * std::cos(a), 30 + r * std::sin(a)});
    }
    c.polygon(star, Gold);
    c.disc(cx, 30, 2.5, Pale);
    // Red baubles on the lower tiers.
    const double baubles[][2] = {{110, 152}, {150, 144}, {128, 134}, {98, 210},
                                 {126, 194}, {162, 214}, {142, 226}};
    for (const auto& b : baubles) {
        c.disc(b[0], b[1], 4.5, Berry);
        c.set(static_cast<int>(b[0]) - 1, static_cast<int>(b[1]) - 2, Pale);
    }
}

// The string of lights: two drooping wires hung between the edges of the
// tree's upper tiers, with bulbs in the three animated colours in turn.
// Everything stays inside the animated rectangle.
void draw_lights(Canvas& c) {
    const uint8_t bulbs[] = {BulbA, BulbB, BulbC};
    const struct {
        double y, left, right;
        int count;
    } strands[] = {{98, 93, 164, 8}, {110, 102, 155, 6}};
    constexpr double kSag = 6;
    int n = 0;
    for (const auto& s : strands) {
        for (double x = s.left; x <= s.right; x += 0.5) {
            const double t = (x - s.left) / (s.right - s.left);
            c.set(static_cast<int>(x), static_cast<int>(s.y + kSag * 4 * t * (1 - t)), Black);
        }
        for (int i = 0; i < s.count; ++i) {
            const double t = (i + 0.5) / s.count;
            const double x = s.left + (s.right - s.left) * t;
            const double y = s.y + kSag * 4 * t * (1 - t) + 3;
            c.disc(x, y, 3.2, bulbs[n++ % 3]);
        }
    }
}

void draw_notes(Canvas& c) {
    // Two beamed quavers and a crotchet drifting up from the tree.
    auto note = [&](double x, double y) {
        c.disc(x, y, 4.2, Gold);
        c.line(x + 3.5, y - 1, x + 3.5, y - 18, 1.6, Gold);
    };
    note(206, 122);
    note(226, 114);
    c.line(209, 104, 229, 96, 3, Gold);
    note(38, 96);
    c.line(41.5, 78, 48, 84, 1.6, Gold);
}

void draw_gifts(Canvas& c) {
    auto gift = [&](int x, int y, int w, int h, uint8_t box, uint8_t ribbon) {
        c.polygon({{double(x), double(y)},
                   {double(x + w), double(y)},
                   {double(x + w), double(y + h)},
                   {double(x), double(y + h)}},
                  box);
        c.polygon({{x + w / 2.0 - 2, double(y)},
                   {x + w / 2.0 + 2, double(y)},
                   {x + w / 2.0 + 2, double(y + h)},
                   {x + w / 2.0 - 2, double(y + h)}},
                  ribbon);
        c.disc(x + w / 2.0 - 4, y - 2, 3, ribbon);
        c.disc(x + w / 2.0 + 4, y - 2, 3, ribbon);
    };
    gift(168, 236, 30, 22, Berry, Gold);
    gift(200, 244, 22, 16, Fir, Berry);
    gift(64, 240, 26, 20, Dusk, Gold);
}

void draw_snowman(Canvas& c) {
    c.disc(246, 288, 17, SnowShade);
    c.disc(245, 287, 15.5, Snow);
    c.disc(246, 260, 12, SnowShade);
    c.disc(245, 259, 10.5, Snow);
    c.polygon({{232, 250}, {258, 250}, {258, 247}, {232, 247}}, Black); // hat brim
    c.polygon({{236, 247}, {254, 247}, {254, 232}, {236, 232}}, Black);
    c.polygon({{236, 245}, {254, 245}, {254, 242}, {236, 242}}, Berry);
    c.set(241, 256, Black);
    c.set(249, 256, Black);
    c.polygon({{245, 259}, {254, 261}, {245, 262}}, Gold);              // the carrot
    c.polygon({{234, 268}, {257, 268}, {257, 272}, {234, 272}}, Berry); // scarf
    c.polygon({{250, 270}, {255, 270}, {257, 284}, {252, 284}}, Berry);
    for (int y : {280, 290, 300}) {
        c.disc(245, y, 1.6, Black);
    }
    c.line(231, 278, 212, 266, 2, Bark);
    c.line(259, 278, 276, 268, 2, Bark);
}

void draw_snowfall(Canvas& c) {
    uint32_t state = 2512;
    for (int i = 0; i < 110; ++i) {
        state = state * 1103515245u + 12345u;
        const int x = 16 + static_cast<int>((state >> 8) % 256);
        state = state * 1103515245u + 12345u;
        const int y = 10 + static_cast<int>((state >> 8) % 290);
        if (x >= kLightsLeft && x < kLightsRight && y >= kLightsTop && y < kLightsBottom) {
            continue;
        }
        const uint8_t under = c.get(x, y);
        if (under == Night || under == Dusk) {
            c.set(x, y, Snow);
            if (i % 4 == 0) {
                c.set(x + 1, y, SnowShade);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: aboutart <output.bmp>\n");
        return 2;
    }
    Canvas c;
    draw_sky(c);
    draw_stars(c);
    draw_moon(c);
    draw_hills(c);
    draw_tree(c);
    draw_lights(c);
    draw_notes(c);
    draw_gifts(c);
    draw_snowman(c);
    draw_snowfall(c);
    if (!c.write(argv[1])) {
        std::fprintf(stderr, "aboutart: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
